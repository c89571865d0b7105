/*
 * Looks up dispatch members by case-folded name or by DISPID, scanning the member list in order,
 * and checks a method call's flags, argument count and argument types against the found member
 * before it is invoked. GetIDsOfNames resolves only the first name it is given, and CheckCall
 * finds its member through Find.
 */
#include "platform/com/DispatchTable.h"

#include <utility>

namespace {
// Only ASCII A to Z is folded to lower case on both sides, so any other UTF-16 unit must match
// exactly.
bool SameNameIgnoringCase(std::u16string_view name, std::string_view ascii) {
    if (name.size() != ascii.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char16_t a = name[i];
        // Going through unsigned char stops bytes above 0x7F from sign-extending into large
        // char16_t values.
        char16_t b = static_cast<unsigned char>(ascii[i]);
        if (a >= u'A' && a <= u'Z')
            a = a - u'A' + u'a';
        if (b >= u'A' && b <= u'Z')
            b = b - u'A' + u'a';
        if (a != b)
            return false;
    }
    return true;
}
}  // namespace

DispatchTable::DispatchTable(std::vector<DispatchMember> members) : members_(std::move(members)) {}

HRESULT DispatchTable::GetIDsOfNames(OLECHAR** names, uint32_t count, DISPID* ids) const {
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    // Every slot starts as DISPID_UNKNOWN, so slots past the first, which are never resolved, read
    // as unknown, as does a name that matches nothing.
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (!names[0])
        return DISP_E_UNKNOWNNAME;
    const std::u16string_view name(names[0]);
    for (const DispatchMember& member : members_) {
        if (SameNameIgnoringCase(name, member.name)) {
            ids[0] = member.id;
            // With count 2, such as a member name followed by one parameter name, ids[0] is still
            // filled in, but the call returns DISP_E_UNKNOWNNAME.
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchTable::CheckCall(DISPID id, uint16_t flags, const DISPPARAMS* params,
                                 uint32_t* argError) const {
    const DispatchMember* member = Find(id);
    // A member that is called only as a property get, without the DISPATCH_METHOD bit, is reported
    // as not found.
    if (!member || !(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    const uint32_t given = params ? params->cArgs : 0;
    if (params && params->cNamedArgs != 0)
        return DISP_E_BADPARAMCOUNT;
    if (given != member->params.size())
        return DISP_E_BADPARAMCOUNT;
    // This runs after the count check, so a call with no arguments may pass a null rgvarg.
    if (given > 0 && !params->rgvarg)
        return E_INVALIDARG;
    for (uint32_t i = 0; i < given; ++i) {
        // With three arguments, declared parameter 0 is compared with rgvarg[2] and parameter 2
        // with rgvarg[0].
        const uint32_t reversed = given - 1 - i;
        if (params->rgvarg[reversed].vt != member->params[i]) {
            if (argError)
                *argError = reversed;
            return DISP_E_TYPEMISMATCH;
        }
    }
    return S_OK;
}

// When two members share an id, the first one in the list is returned.
const DispatchMember* DispatchTable::Find(DISPID id) const {
    for (const DispatchMember& member : members_) {
        if (member.id == id)
            return &member;
    }
    return nullptr;
}
