/*
 * Tests that GUIDs round-trip between a compile-time literal, text and parsing, that BSTRs are
 * allocated with embedded zeros and converted through the ANSI code page, and that the class
 * factory checks its creation arguments and changes the module lock count.
 */
#include <gtest/gtest.h>

#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Guid.h"

TEST(Guid, RegistryFormRoundTrips) {
    constexpr GUID kGuid = MakeGuid("{A0277129-D3D5-4AF3-9EC7-3964075A4CB5}");
    EXPECT_EQ(kGuid.Data1, 0xA0277129u);
    EXPECT_EQ(kGuid.Data4[7], 0xB5);
    EXPECT_EQ(GuidToString(kGuid), "{A0277129-D3D5-4AF3-9EC7-3964075A4CB5}");
    EXPECT_EQ(ParseGuid("{a0277129-d3d5-4af3-9ec7-3964075a4cb5}"), kGuid);
    EXPECT_EQ(ParseGuid("A0277129-D3D5-4AF3-9EC7-3964075A4CB5"), kGuid);
    // Each bad string breaks one rule: it is empty, it is one digit short, it has a letter where a
    // dash belongs, it has a non-hex digit, or it uses parentheses instead of braces.
    for (const char* bad :
         {"", "{A0277129-D3D5-4AF3-9EC7-3964075A4CB}", "{A0277129-D3D5-4AF3-9EC7X3964075A4CB5}",
          "{G0277129-D3D5-4AF3-9EC7-3964075A4CB5}", "(A0277129-D3D5-4AF3-9EC7-3964075A4CB5)"}) {
        EXPECT_EQ(ParseGuid(bad), std::nullopt) << bad;
    }
}

TEST(Bstr, LengthPrefixedAndTerminated) {
    // The string has five characters with a zero in the middle, so its length comes from the
    // prefix and not from the terminator, and a zero still follows the last character.
    BSTR text = SysAllocStringLen(u"ab\0cd", 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(BstrView(text), std::u16string_view(u"ab\0cd", 5));
    EXPECT_EQ(text[5], u'\0');
    SysFreeString(text);
    // A null BSTR reads as length 0, and SysFreeString accepts it.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    BSTR chinese = BstrFromAnsi("\xD6\xD0\xCE\xC4");  // two characters in the ANSI code page
    EXPECT_EQ(BstrView(chinese), u"中文");
    EXPECT_EQ(BstrToAnsi(chinese), "\xD6\xD0\xCE\xC4");
    SysFreeString(chinese);
}

namespace {
// The object exposes only IUnknown, so a request for IDispatch has to fail.
class Thing : public ComObject<IUnknown> {
public:
    static IUnknown* Create() { return new Thing; }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        return riid == IUnknown::kIid ? Expose(this, object) : E_NOINTERFACE;
    }
};
}  // namespace

TEST(ClassFactory, CreatesObjectsAndCountsThemWhileTheyLive) {
    const int32_t before = ComModule::LockCount();
    auto* factory = new ClassFactory(&Thing::Create);
    factory->AddRef();
    void* object = nullptr;
    // Passing an outer object asks for aggregation, which the factory refuses.
    EXPECT_EQ(factory->CreateInstance(factory, IUnknown::kIid, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IDispatch::kIid, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // The live factory holds one module lock, the created object adds a second and
    // LockServer(true) a third; the count goes back to its start once both objects are released.
    EXPECT_EQ(ComModule::LockCount(), before + 1);
    ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::kIid, &object), S_OK);
    EXPECT_EQ(ComModule::LockCount(), before + 2);
    EXPECT_EQ(factory->LockServer(true), S_OK);
    EXPECT_EQ(ComModule::LockCount(), before + 3);
    EXPECT_EQ(factory->LockServer(false), S_OK);
    factory->Release();
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(ComModule::LockCount(), before);
}
