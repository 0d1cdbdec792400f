#pragma once
// Turning reply bytes into what the window shows. Pure functions: they say which control gets
// which text or selection and touch no widget.

#include <cstdint>
#include <string>
#include <vector>

#include "codec/FrameCodec.h"
#include "module/Values.h"

namespace vx {

struct ControlUpdate {
    enum class Kind { Text, Select };
    std::string control;
    Kind kind = Kind::Text;
    std::string text;  // Kind::Text
    int index = -1;    // Kind::Select

    static ControlUpdate Text(std::string control, std::string text) { return {std::move(control), Kind::Text, std::move(text), -1}; }
    static ControlUpdate Select(std::string control, int index) { return {std::move(control), Kind::Select, {}, index}; }
    bool operator==(const ControlUpdate& o) const
    {
        return control == o.control && kind == o.kind && text == o.text && index == o.index;
    }
};
using ControlUpdates = std::vector<ControlUpdate>;

enum class Decoder { None, Temperature, Offset, Address, ModuleBaudCode, SensorType, AllSensorTypes };

// The signed 16-bit value of a high and a low byte, into `Nums`.
void byte_to_Integer(float& Nums, std::uint8_t a, std::uint8_t B);

// The updates a reply makes, for the targets of its operation in register order. A register whose
// bytes the reply does not hold changes nothing (its control keeps the blank its read left).
ControlUpdates Decode(Decoder decoder, const ByteFrame& RxFrame, const std::vector<std::string>& targets);

}  // namespace vx
