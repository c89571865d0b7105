#pragma once
// The members of a dispatch interface by DISPID and name, and the checks that Invoke makes
// before it calls one: names resolve without regard to letter case, arguments are
// positional and each must have the member's declared type.
#include <string_view>
#include <vector>

#include "platform/com/ComInterfaces.h"

inline constexpr DISPID DISPID_UNKNOWN = -1;

struct DispatchMember {
    DISPID id;
    std::string_view name;
    std::vector<VARTYPE> params;
};

class DispatchTable {
public:
    explicit DispatchTable(std::vector<DispatchMember> members);

    // The first name is the member; further names would be parameter names, which this
    // table does not resolve (named arguments are not taken).
    HRESULT GetIDsOfNames(OLECHAR** names, uint32_t count, DISPID* ids) const;
    // S_OK when member exists, is called as a method and params match its declaration;
    // argError gets the failing argument's position (in the reversed order of DISPPARAMS).
    HRESULT CheckCall(DISPID member, uint16_t flags, const DISPPARAMS* params,
                      uint32_t* argError) const;

private:
    const DispatchMember* Find(DISPID id) const;
    std::vector<DispatchMember> members_;
};
