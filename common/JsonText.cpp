/*
 * Wraps a jsoncpp reader so that callers get false for every failure, including a depth-limit
 * exception.
 */
#include "common/JsonText.h"

#include <memory>

bool ParseJsonText(const Json::CharReaderBuilder& builder, std::string_view text,
                   Json::Value& value, std::string* errors) {
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &value, errors);
    } catch (const Json::Exception& tooDeep) {
        if (errors != nullptr) {
            *errors = tooDeep.what();
        }
        return false;
    }
}
