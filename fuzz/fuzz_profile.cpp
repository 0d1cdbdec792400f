// The profile `vx36 apply` reads, on arbitrary text. A profile that reads holds only values the
// module takes, and written back (FormatProfile of the settings it gives) reads as the same; one
// that does not says why, on which line, in printable text.

#include <cctype>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "core/Profile.h"

using vx::fuzz::Violated;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const vx::ProfileParse parsed = vx::ParseProfile(text);
    if (!parsed.profile) {
        if (parsed.error.empty())
            Violated("a profile refused without a reason");
        for (const unsigned char c : parsed.error) {
            if (c < 0x20 || c == 0x7F)
                Violated("an error with a control character in it");
        }
        return 0;
    }
    const vx::Profile& profile = *parsed.profile;
    if (profile.address && (*profile.address < 1 || *profile.address > 247))
        Violated("an address the module does not take");
    for (const auto& offset : profile.offsets) {
        if (offset && (*offset < -128 || *offset > 127))
            Violated("an offset the module does not take");
    }
    vx::ModuleSettings base;
    base.address = 1;
    base.moduleBaudCode = 5;
    const vx::ModuleSettings applied = profile.appliedTo(base);
    // Written back whole, the address included: `vx36 save --with-address`.
    const vx::ProfileParse again =
        vx::ParseProfile(vx::FormatProfile(applied, "written back", vx::ProfileAddress::Included));
    if (!again.profile)
        Violated("a profile written back does not read");
    if (!(again.profile->appliedTo(base) == applied))
        Violated("a profile written back reads otherwise");
    return 0;
}
