// Modbus TCP framing: RTU frames to ADUs and back, and a stream cut into ADUs whatever its pieces.

#include <gtest/gtest.h>

#include "codec/FrameCodec.h"
#include "port/net/Mbap.h"
#include "port/net/MbapReader.h"

namespace vx::mbap {
namespace {

ByteFrame Hex(const std::string& text) { return GetByteArrForHexString(text, " ").bytes; }
ByteFrame Rtu(const std::string& text) { return BuildFrame(text).value_or(ByteFrame{}); }

struct Known {
    const char* rtu;  // without its CRC
    std::uint16_t transaction;
    const char* mbap;
};

void PrintTo(const Known& known, std::ostream* out) { *out << known.rtu; }

class MbapKnownFrame : public ::testing::TestWithParam<Known> {};

TEST_P(MbapKnownFrame, GoesOutWithTheHeaderInPlaceOfTheCrcAndComesBackWithItsCrc)
{
    const Known& c = GetParam();
    const std::optional<Adu> adu = FromRtu(Rtu(c.rtu), c.transaction);
    ASSERT_TRUE(adu);
    EXPECT_EQ(GetHEXString(Encode(*adu)), c.mbap);

    MbapReader reader;
    const ByteFrame stream = Hex(c.mbap);
    reader.feed(stream.data(), stream.size());
    Adu back;
    ASSERT_EQ(reader.next(back), MbapReader::Status::Complete);
    EXPECT_EQ(back, *adu);
    EXPECT_EQ(GetHEXString(ToRtu(back)), GetHEXString(Rtu(c.rtu)));
    EXPECT_EQ(reader.buffered(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MbapKnownFrame,
    ::testing::Values(
        // The window's read of the eight channels, station 0.
        Known{"00 03 00 28 00 08", 1, "00 01 00 00 00 06 00 03 00 28 00 08"},
        // The search's probe to station 247, transaction past 255.
        Known{"F7 03 00 00 00 05", 0x1234, "12 34 00 00 00 06 F7 03 00 00 00 05"},
        // A write of eight registers: length = unit + 22 PDU bytes = 23.
        Known{"00 10 02 58 00 08 10 00 01 00 01 00 00 00 00 00 00 00 00 00 00 00 01", 0xFFFF,
              "FF FF 00 00 00 17 00 10 02 58 00 08 10 00 01 00 01 00 00 00 00 00 00 00 00 00 00 00 01"},
        // An exception reply.
        Known{"00 83 02", 9, "00 09 00 00 00 03 00 83 02"}));

TEST(Mbap, AFrameThatIsNoRtuFrameIsNotSent)
{
    ByteFrame badCrc = Rtu("00 03 00 28 00 08");
    badCrc.back() ^= 0x01;
    for (const ByteFrame& frame : {ByteFrame{}, Hex("00 03 40"), badCrc})
        EXPECT_FALSE(FromRtu(frame, 1)) << GetHEXString(frame);
    // Station, function and CRC is the shortest frame there is; a PDU of 253 bytes the longest.
    EXPECT_TRUE(FromRtu(Rtu("00 03"), 1));
    EXPECT_TRUE(FromRtu(Rtu(GetHEXString(ByteFrame(1 + 253, 0x11))), 1));
    EXPECT_FALSE(FromRtu(Rtu(GetHEXString(ByteFrame(1 + 254, 0x11))), 1));
}

TEST(MbapReader, TakesAdusWhateverPiecesTheStreamComesIn)
{
    const ByteFrame stream = Hex("00 01 00 00 00 06 00 03 00 28 00 08 00 02 00 00 00 03 05 83 02");
    for (std::size_t pieceSize : {1u, 2u, 5u, 7u, 13u, 21u}) {
        MbapReader reader;
        std::vector<Adu> got;
        for (std::size_t at = 0; at < stream.size(); at += pieceSize) {
            reader.feed(stream.data() + at, std::min(pieceSize, stream.size() - at));
            Adu adu;
            MbapReader::Status status;
            while ((status = reader.next(adu)) == MbapReader::Status::Complete)
                got.push_back(adu);
            ASSERT_EQ(status, MbapReader::Status::NeedMore) << "pieces of " << pieceSize;
        }
        ASSERT_EQ(got.size(), 2u) << "pieces of " << pieceSize;
        EXPECT_EQ(got[0], (Adu{1, 0x00, Hex("03 00 28 00 08")}));
        EXPECT_EQ(got[1], (Adu{2, 0x05, Hex("83 02")}));
    }
}

TEST(MbapReader, AHeaderThatIsNotModbusTcpIsReportedAndCanBeDiscarded)
{
    struct Case {
        const char* bytes;
        MbapReader::Status status;
    };
    for (const Case& c : {
             // An RTU reply from a raw port: "protocol" 10 00.
             Case{"00 03 10 00", MbapReader::Status::BadHeader},
             Case{"00 01 00 01 00 06", MbapReader::Status::BadHeader},
             Case{"00 01 00 00 00 01 00", MbapReader::Status::BadHeader},  // length 1: no function code
             Case{"00 01 00 00 00 FF", MbapReader::Status::BadHeader},     // length 255
             Case{"00 01 00 00 00 FE", MbapReader::Status::NeedMore},      // length 254: a PDU of 253 bytes
             Case{"00 01 00", MbapReader::Status::NeedMore},
         }) {
        MbapReader reader;
        const ByteFrame bytes = Hex(c.bytes);
        reader.feed(bytes.data(), bytes.size());
        Adu adu;
        EXPECT_EQ(reader.next(adu), c.status) << c.bytes;
        EXPECT_EQ(reader.buffered(), bytes.size()) << c.bytes;
        EXPECT_EQ(reader.discard(), bytes.size());
        EXPECT_EQ(reader.buffered(), 0u);
    }
}

}  // namespace
}  // namespace vx::mbap
