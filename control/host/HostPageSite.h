#pragma once
// The host's site for the control: it reports the address of the page that sent the
// current request, as the browser stated it.
#include <string>

#include "platform/com/ComObject.h"

class HostPageSite : public ComObject<IPageSite> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetPageUrl(BSTR* url) override;

    // The page's address in the program's 8-bit text.
    void SetPageUrl(std::string url) { pageUrl_ = std::move(url); }

private:
    std::string pageUrl_;
};
