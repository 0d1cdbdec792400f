#pragma once
// The face the windows draw their texts in follows the language they are shown in. The console's
// own language, Chinese, is drawn in the Song face it was made with (宋体; on Linux a free Ming face
// stands in for it). Translated (English), the texts are drawn in a Latin-first face: the desktop's
// own sans serif, unless that is a Chinese face (whose Latin letters are an afterthought: "Read a11"
// in a Ming face), else DejaVu Sans; the Song face's stand-ins follow, for any Chinese a text still
// holds (a file or device name).

#include <QFont>
#include <QStringList>

namespace vx {

// The family every Chinese control's font names; on Linux the closest free Song face stands in.
extern const char* const kSongFamily;

// Registers the stand-ins for the Song face with Qt's font substitution (once per process).
void InstallSongSubstitutes();

// Whether the windows draw in the Latin-first face: their texts are shown translated.
bool LatinFirstWindowFont();

// The families of the windows' face, the first wanted first.
QStringList WindowFontFamilies();

// The windows' face at `pointSize`.
QFont WindowFont(double pointSize, bool bold = false);

}  // namespace vx
