#include "shell/SplashLayout.h"


#include "console/Texts.h"

namespace vx::SplashLayout {

namespace {

std::vector<ControlSpec> MakeLayout()
{
    return {
        // A band across the bottom, below the picture.
        MakeControl("Frame1", ControlKind::Frame, "", text::kSplashFrame, 0, 9630, 12030, 1005, 0),
        MakeControl("Label1", ControlKind::Label, "Frame1", text::kSplashName + " " + text::kSplashVersion, 135, 270,
                    7260, 285, 9),
        MakeControl("labURL", ControlKind::Label, "Frame1", text::kMakerWebAddress, 5190, 540, 2160, 180, 9,
                    TextAlign::Right),
    };
}

}  // namespace

const std::vector<ControlSpec>& Controls()
{
    // The captions are those of the translator installed when the table was made.
    return MadePerTranslation<MakeLayout>();
}

}  // namespace vx::SplashLayout
