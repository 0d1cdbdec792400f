// The picture of the module: what registers say of its settings, what it keeps, and what it tells.

#include <gtest/gtest.h>

#include "core/ModulePicture.h"
#include "module/RegisterMap.h"

namespace vx {
namespace {

using Setting = ModulePicture::Setting;
using Value = ModulePicture::Value;

// One table row: a block of registers read from address first, and the setting values
// FromRegisters must make of them, in order; a register that holds no setting adds no value.
struct RegistersCase {
    const char* what;
    std::uint16_t first;
    std::vector<std::uint16_t> registers;
    std::vector<Value> values;
};

class PictureFromRegisters : public ::testing::TestWithParam<RegistersCase> {};

// The whole vector is compared, so a value too many, a value missing or a value out of order each
// fails the case.
TEST_P(PictureFromRegisters, SaysWhatEachSettingRegisterHolds)
{
    const RegistersCase& c = GetParam();
    EXPECT_EQ(ModulePicture::FromRegisters(c.first, c.registers), c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Core, PictureFromRegisters,
    ::testing::Values(
        RegistersCase{"Offsets", Reg::kOffset1, {0x0010, 0xFFFB},
                      {{Setting::Offset, 1, 16}, {Setting::Offset, 2, -5}}},
        RegistersCase{"LastOffset", ChannelRegister(Reg::kOffset1, 8), {0xFF80}, {{Setting::Offset, 8, -128}}},
        RegistersCase{"SensorTypes", ChannelRegister(Reg::kSensorType1, 7), {1, 0}, {{Setting::SensorType, 7, 1},
                                                                                    {Setting::SensorType, 8, 0}}},
        // The probe's five registers: only the address and the baud-rate code (its low byte) are settings.
        RegistersCase{"Probe", 0, {0x0024, 0x0011, 0x0102, 0x1205, 0x0008},
                      {{Setting::Address, 0, 17}, {Setting::ModuleBaudCode, 0, 5}}},
        RegistersCase{"Temperatures", Reg::kTemperature1, {231, 228}, {}},
        // A block that runs past the offsets says nothing of the registers after them.
        RegistersCase{"PastTheOffsets", ChannelRegister(Reg::kOffset1, 8), {5, 6}, {{Setting::Offset, 8, 5}}}),
    [](const ::testing::TestParamInfo<RegistersCase>& info) { return std::string(info.param.what); });

// Goes through the picture's one life: values reported are kept and told to subscribers, a full
// settings read replaces every kept setting, and clear forgets them all.
TEST(ModulePicture, KeepsAndTellsWhatIsReportedAndForgetsItWhenCleared)
{
    ModulePicture picture;
    std::vector<ModulePicture::Report> told;
    // The subscription is kept for the whole test, so that every report made below lands in told.
    const Subscription onReported = picture.OnReported.subscribe([&](const ModulePicture::Report& r) { told.push_back(r); });
    // This one known offset comes out as a report of its own, with written true and the
    // Calibration origin, and is told first.
    picture.offsetKnown(ModulePicture::Origin::Calibration, 3, 16, true);
    // A report with no values tells nothing and keeps nothing, which is why told holds two reports
    // and not three.
    picture.report({ModulePicture::Origin::Monitor, false, {}});                                   // nothing: not told
    picture.report({ModulePicture::Origin::Monitor, false, {{Setting::Offset, 9, 1}, {Setting::Address, 0, 4}}});
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].written);
    EXPECT_EQ(told[0].origin, ModulePicture::Origin::Calibration);
    // A channel that is none is dropped from what is told.
    EXPECT_EQ(told[1].values, (std::vector<Value>{{Setting::Address, 0, 4}}));
    EXPECT_EQ(picture.value(Setting::Offset, 3), 16);
    EXPECT_EQ(picture.value(Setting::Address), 4);
    EXPECT_FALSE(picture.value(Setting::Offset, 4).has_value());
    // Channels start at 1: channel 0, like channel 9 above, is none, and nothing is kept for it.
    EXPECT_FALSE(picture.value(Setting::Offset, 0).has_value());

    ModuleSettings settings;
    settings.address = 7;
    settings.moduleBaudCode = 6;
    settings.offsets[7] = -3;
    settings.types[0] = 1;
    picture.settingsRead(ModulePicture::Origin::Record, settings);
    ASSERT_EQ(told.size(), 3u);
    // Eighteen values: the address, the baud-rate code, eight sensor types and eight offsets.
    EXPECT_EQ(told[2].values.size(), 18u);
    // The settings read replaces the offset known before: channel 3's 16 becomes the settings'
    // default 0.
    EXPECT_EQ(picture.value(Setting::Offset, 3), 0);
    // Index 7 of settings.offsets is channel 8, just as types[0] is channel 1.
    EXPECT_EQ(picture.value(Setting::Offset, 8), -3);
    EXPECT_EQ(picture.value(Setting::SensorType, 1), 1);
    EXPECT_EQ(picture.value(Setting::ModuleBaudCode), 6);

    picture.clear();
    EXPECT_FALSE(picture.value(Setting::Address).has_value());
    EXPECT_FALSE(picture.value(Setting::Offset, 8).has_value());
}

}  // namespace
}  // namespace vx
