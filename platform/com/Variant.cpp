/*
 * Zeroes variants to VT_EMPTY and frees a held BSTR before clearing.
 */
#include "platform/com/Variant.h"

#include <cstring>

void VariantInit(VARIANT* v) {
    std::memset(v, 0, sizeof *v);
}

void VariantClear(VARIANT* v) {
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    VariantInit(v);
}
