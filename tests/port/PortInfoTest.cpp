// What a library knows of its ports is known through the wrappers around it: a gateway behind a
// shared line's side, or behind two wrappers, is still a gateway.

#include <gtest/gtest.h>

#include "port/ForwardingPComm.h"
#include "port/PortInfo.h"
#include "support/RecordingPComm.h"

namespace vx {
namespace {

class GatewayLibrary : public test::RecordingPComm, public PortInfo {
public:
    PortKind portKind(int) const override { return PortKind::ModbusTcp; }
    std::string portAddress(int) const override { return "modbus-tcp://127.0.0.1:1502"; }
    PortFailure portFault(int) const override { return PortFailure::None; }
    std::string portFaultDetail(int) const override { return {}; }
};

TEST(PortInfo, IsFoundThroughEveryWrapperAndNotInventedForALibraryThatHasNone)
{
    GatewayLibrary gateway;
    ForwardingPComm side(gateway);
    ForwardingPComm outer(side);
    for (PComm* library : {static_cast<PComm*>(&gateway), static_cast<PComm*>(&side), static_cast<PComm*>(&outer)}) {
        const PortInfo* info = PortInfoOf(*library);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(IsNetworkKind(info->portKind(1)));
        EXPECT_EQ(info->portAddress(1), "modbus-tcp://127.0.0.1:1502");
    }
    test::RecordingPComm plain;
    ForwardingPComm plainSide(plain);
    EXPECT_EQ(PortInfoOf(plain), nullptr);
    EXPECT_EQ(PortInfoOf(plainSide), nullptr);
}

}  // namespace
}  // namespace vx
