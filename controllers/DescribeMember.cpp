/*
 * Builds a member's description from SiteUser fields; the two sex words are converted to the
 * program's 8-bit text once.
 */
#include "controllers/DescribeMember.h"

#include "common/AgeFromBirthDate.h"
#include "common/TextConv.h"

std::string DescribeMember(const SiteUser& user) {
    static const std::string male = Utf8ToAnsi("男");
    static const std::string female = Utf8ToAnsi("女");
    // Any nonzero sex selects the male word.
    return user.name + "(" + (user.sex != 0 ? male : female) + "," +
           std::to_string(AgeFromBirthDate(user.birthday)) + "," + user.province + "," + user.city +
           ")";
}
