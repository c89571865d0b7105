/*
 * Computes the REST signature over a sorted copy of the fields.
 */
#include "web/SignText.h"

#include <algorithm>

#include "common/Md5Hex.h"

std::string SignText(std::vector<RestField> fields, std::string_view signKey) {
    // The stable sort keeps duplicate names in their given order, so the same fields always give
    // the same text.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const RestField& a, const RestField& b) { return a.name < b.name; });
    std::string text;
    for (const auto& field : fields) {
        text += field.name;
        text += '=';
        text += field.value;
    }
    text += signKey;
    return Md5Hex(text);
}
