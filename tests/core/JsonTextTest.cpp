/*
 * Checks the JSON helpers: JsonString quotes text and escapes quotes, backslashes and control
 * characters, while JsonTemperature prints tenths with one decimal and turns the fault marker into
 * null.
 */
#include <gtest/gtest.h>

#include "core/JsonText.h"
#include "module/RegisterMap.h"

namespace vx {
namespace {

TEST(JsonText, StringsAreEscapedSoThatAModuleNameOrPathCannotBreakTheDocument)
{
    const std::pair<std::string, std::string> cases[] = {
        {"COM3", "\"COM3\""},
        {"", "\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"C:\\ports", "\"C:\\\\ports\""},
        {std::string("line\nnext\t\x01\0", 12), "\"line\\u000anext\\u0009\\u0001\\u0000\""},
        {"锅炉房 TT-104", "\"锅炉房 TT-104\""},  // UTF-8 passes as it is
    };
    for (const auto& [text, json] : cases)
        EXPECT_EQ(JsonString(text), json) << text;
}

TEST(JsonText, AnOpenSensorIsNullAndATemperatureHasOneDecimal)
{
    EXPECT_EQ(JsonTemperature(231), "23.1");
    EXPECT_EQ(JsonTemperature(-5), "-0.5");
    // An open sensor's marker becomes JSON null rather than a number.
    EXPECT_EQ(JsonTemperature(kTemperatureFaultMarker), "null");
}

}  // namespace
}  // namespace vx
