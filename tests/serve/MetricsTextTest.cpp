// The exposition and the MQTT payloads of `serve`: exact samples for an answering module, none
// for an open sensor or a module that is down, escaped labels, a cumulative histogram.

#include <gtest/gtest.h>

#include "serve/MetricsText.h"
#include "serve/StateMessage.h"

namespace vx {
namespace {

// One answering module whose values cover every family in the exposition, shared by the tests
// below.
ModuleState Answering()
{
    ModuleState s;
    s.module.port = "/dev/ttyUSB0";
    s.module.station = 3;
    s.module.name = "kiln1";
    // Quotes in the tag check label escaping in `vx36_module_info`.
    s.module.tag = "east \"hall\"";
    s.baud = 9600;
    s.up = true;
    // Values are tenths of a degree: 231 gives 23.1, -5 gives -0.5 and 2500 gives 250.0; channel 2
    // holds the fault marker, so it gets `sensor_open` 1 and no temperature sample.
    s.temperatures = ChannelValues{231, kTemperatureFaultMarker, -5, 226, 240, 219, 233, 2500};
    // 312 tenths gives 31.2 °C for the module itself.
    s.moduleTemperature = 312;
    ModuleSettings settings;
    settings.address = 3;
    settings.moduleBaudCode = 5;
    // Type code 0 shows as PT100 and 1 as PT1000.
    settings.types = {0, 1, 0, 0, 0, 0, 0, 0};
    // Offsets are tenths too: 15 gives 1.5 and -3 gives -0.3.
    settings.offsets = {0, 15, -3, 0, 0, 0, 0, 0};
    s.settings = settings;
    // Milliseconds since the epoch, written in seconds with three decimals.
    s.lastAnswerEpochMs = 1709618829123;
    s.lastPollEpochMs = 1709618829123;
    s.lastOutcome = "answered";
    // Outcomes never counted, such as bad_crc and port_lost, are still written with 0.
    s.polls["answered"] = 41;
    s.polls["no_reply"] = 2;
    // Answer times in milliseconds: 36, 36 and 700 give cumulative buckets 0 at 0.025 s, 2 at 0.05
    // and 0.5, 3 at 1; the sum is 0.772 s and the count is 3.
    s.answers.observe(36);
    s.answers.observe(36);
    s.answers.observe(700);
    return s;
}

// The newline after the text keeps a sample like "... 4" from matching "... 41".
bool Has(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

TEST(MetricsTextTest, AnAnsweringModuleShowsEveryFamily)
{
    const ModuleState s = Answering();
    const std::string text = MetricsExposition({&s});
    for (const char* line : {
             "# TYPE vx36_up gauge",
             "vx36_up{module=\"kiln1\"} 1",
             "vx36_temperature_celsius{module=\"kiln1\",channel=\"1\"} 23.1",
             "vx36_temperature_celsius{module=\"kiln1\",channel=\"3\"} -0.5",
             "vx36_temperature_celsius{module=\"kiln1\",channel=\"8\"} 250.0",
             "vx36_sensor_open{module=\"kiln1\",channel=\"1\"} 0",
             "vx36_sensor_open{module=\"kiln1\",channel=\"2\"} 1",
             "vx36_module_temperature_celsius{module=\"kiln1\"} 31.2",
             "vx36_offset_celsius{module=\"kiln1\",channel=\"2\"} 1.5",
             "vx36_offset_celsius{module=\"kiln1\",channel=\"3\"} -0.3",
             "vx36_sensor_type_info{module=\"kiln1\",channel=\"1\",type=\"PT100\"} 1",
             "vx36_sensor_type_info{module=\"kiln1\",channel=\"2\",type=\"PT1000\"} 1",
             "vx36_module_address{module=\"kiln1\"} 3",
             "vx36_module_baud_code{module=\"kiln1\"} 5",
             "vx36_module_info{module=\"kiln1\",port=\"/dev/ttyUSB0\",station=\"3\",baud=\"9600\",tag=\"east \\\"hall\\\"\"} 1",
             "vx36_last_answer_timestamp_seconds{module=\"kiln1\"} 1709618829.123",
             "# TYPE vx36_polls_total counter",
             "vx36_polls_total{module=\"kiln1\",outcome=\"answered\"} 41",
             "vx36_polls_total{module=\"kiln1\",outcome=\"no_reply\"} 2",
             "vx36_polls_total{module=\"kiln1\",outcome=\"bad_crc\"} 0",
             "vx36_polls_total{module=\"kiln1\",outcome=\"port_lost\"} 0",
             "# TYPE vx36_answer_seconds histogram",
             "vx36_answer_seconds_bucket{module=\"kiln1\",le=\"0.025\"} 0",
             "vx36_answer_seconds_bucket{module=\"kiln1\",le=\"0.05\"} 2",
             "vx36_answer_seconds_bucket{module=\"kiln1\",le=\"0.5\"} 2",
             "vx36_answer_seconds_bucket{module=\"kiln1\",le=\"1\"} 3",
             "vx36_answer_seconds_bucket{module=\"kiln1\",le=\"+Inf\"} 3",
             "vx36_answer_seconds_sum{module=\"kiln1\"} 0.772",
             "vx36_answer_seconds_count{module=\"kiln1\"} 3",
         })
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    // No sample for the open sensor.
    EXPECT_EQ(text.find("vx36_temperature_celsius{module=\"kiln1\",channel=\"2\"}"), std::string::npos);
}

TEST(MetricsTextTest, AModuleThatIsDownHasNoReadingsButKeepsItsCounts)
{
    ModuleState s = Answering();
    s.up = false;
    // With the readings gone, the temperature, sensor_open and module temperature families drop
    // out, while counts and timestamps stay.
    s.temperatures.reset();
    s.moduleTemperature.reset();
    const std::string text = MetricsExposition({&s});
    EXPECT_TRUE(Has(text, "vx36_up{module=\"kiln1\"} 0"));
    EXPECT_EQ(text.find("vx36_temperature_celsius{"), std::string::npos);
    EXPECT_EQ(text.find("vx36_sensor_open{"), std::string::npos);
    EXPECT_EQ(text.find("vx36_module_temperature_celsius{"), std::string::npos);
    EXPECT_TRUE(Has(text, "vx36_polls_total{module=\"kiln1\",outcome=\"answered\"} 41"));
    EXPECT_TRUE(Has(text, "vx36_last_answer_timestamp_seconds{module=\"kiln1\"} 1709618829.123"));
    // Since when it is down: only while it is.
    EXPECT_EQ(text.find("vx36_down_since_timestamp_seconds{"), std::string::npos);
    // Whole seconds keep their three decimals, as .500.
    s.downSinceEpochMs = 1709618830'500;
    const std::string since = MetricsExposition({&s});
    EXPECT_TRUE(Has(since, "vx36_down_since_timestamp_seconds{module=\"kiln1\"} 1709618830.500")) << since;
    // Once the module is up again the sample is left out even though the field is still set.
    s.up = true;
    EXPECT_EQ(MetricsExposition({&s}).find("vx36_down_since_timestamp_seconds{"), std::string::npos);
}

TEST(MetricsTextTest, FamiliesStayTogetherAcrossModulesAndLabelsAreEscaped)
{
    ModuleState a = Answering();
    ModuleState b = Answering();
    // Backslash, quote and newline must come out as \\, \" and \n in the label value.
    b.module.name = "back\\slash \"quoted\"\nline";
    const std::string text = MetricsExposition({&a, &b});
    EXPECT_TRUE(Has(text, "vx36_up{module=\"back\\\\slash \\\"quoted\\\"\\nline\"} 1")) << text;
    // One HELP and TYPE per family, the two modules' samples directly after it.
    std::size_t firstUp = text.find("vx36_up{");
    std::size_t secondUp = text.find("vx36_up{", firstUp + 1);
    // After the first module's up sample, the next '#' starts the temperature family, so both up
    // samples come before it: samples are grouped by family, not by module.
    EXPECT_EQ(text.find('#', firstUp), text.find("# HELP vx36_temperature_celsius"));
    EXPECT_LT(secondUp, text.find("# HELP vx36_temperature_celsius"));
}

TEST(StateMessageTest, TheStateCarriesTimeValuesWithNullForOpenAndTheOutcome)
{
    const ModuleState s = Answering();
    // Temperatures are in degrees with one decimal, and the fault marker becomes null.
    EXPECT_EQ(StateJson(s), "{\"time\":\"2024-03-05T06:07:09.123Z\",\"module\":\"kiln1\",\"outcome\":\"answered\","
                            "\"temperatures\":[23.1,null,-0.5,22.6,24.0,21.9,23.3,250.0],\"module_temperature\":31.2}");
    ModuleState down = s;
    // The copy still holds its readings, yet a module that is down reports every temperature and
    // the module temperature as null.
    down.up = false;
    down.lastOutcome = "no_reply";
    down.module.name = "a\"b";
    EXPECT_EQ(StateJson(down), "{\"time\":\"2024-03-05T06:07:09.123Z\",\"module\":\"a\\\"b\",\"outcome\":\"no_reply\","
                               "\"temperatures\":[null,null,null,null,null,null,null,null],\"module_temperature\":null}");
    // `down_since` is added after module_temperature only when it is set.
    down.downSinceEpochMs = 1709618700'000;
    EXPECT_EQ(StateJson(down), "{\"time\":\"2024-03-05T06:07:09.123Z\",\"module\":\"a\\\"b\",\"outcome\":\"no_reply\","
                               "\"temperatures\":[null,null,null,null,null,null,null,null],\"module_temperature\":null,"
                               "\"down_since\":\"2024-03-05T06:05:00.000Z\"}");
    EXPECT_EQ(StateTopic("plant/line7", "kiln1"), "plant/line7/kiln1/state");
    // The slashes of a module key become underscores so that it makes one topic level.
    EXPECT_EQ(AvailabilityTopic("plant/line7", "/dev/ttyUSB0/3"), "plant/line7/_dev_ttyUSB0_3/availability");
    EXPECT_EQ(UtcIsoTime(0), "1970-01-01T00:00:00.000Z");
    // Negative milliseconds round down into the previous second, giving .999 rather than a
    // negative fraction.
    EXPECT_EQ(UtcIsoTime(-1), "1969-12-31T23:59:59.999Z");
    // The last millisecond with a four-digit year still formats.
    EXPECT_EQ(UtcIsoTime(253402300799'999), "9999-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace vx
