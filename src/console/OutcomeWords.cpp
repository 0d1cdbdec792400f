/*
 * Turns failures from the request layer and the file-saving layer into the window's fixed wording,
 * one text per kind, filling in the module's exception code or the system's message where the kind
 * alone says too little.
 */
#include "console/OutcomeWords.h"

#include "codec/FrameCodec.h"
#include "console/LogText.h"
#include "console/Texts.h"

namespace vx {

std::string ExceptionWords(std::uint8_t code)
{
    const std::size_t names = sizeof text::kExceptionNames / sizeof text::kExceptionNames[0];
    // Exception codes count from 1, so code 2 names the second table entry; code 0 or one past the
    // table's end gets the unknown name, and the hex code is appended either way.
    const char* name = code >= 1 && code <= names ? text::kExceptionNames[code - 1] : text::kExceptionUnknown;
    return std::string(text::kOutcomeRefused) + name + " (" + HexByteText(code) + ")";
}

std::string FailureWords(const Failure& failure)
{
    switch (failure.kind) {
    case Failure::Kind::Refused:
        return ExceptionWords(failure.exception);
    case Failure::Kind::Mismatch:
        return text::kFailureMismatch;
    case Failure::Kind::OutOfRange:
        return text::kFailureOutOfRange;
    case Failure::Kind::NoReply:
        return text::kFailureNoReply;
    case Failure::Kind::BadCrc:
        return text::kOutcomeBadCrc;
    case Failure::Kind::Misfit:
        return text::kOutcomeMisfit;
    case Failure::Kind::PortLost:
        return text::kPortLost;
    case Failure::Kind::Late:
        return text::kFailureLate;
    }
    // Reached only for a kind value outside the listed cases; such a failure reads as no reply.
    return text::kFailureNoReply;
}

std::string SaveErrorWords(const SaveError& error)
{
    switch (error.cause) {
    case SaveError::Cause::DiskFull:
        return text::kSaveDiskFull;
    case SaveError::Cause::TooLarge:
        return text::kSaveTooLarge;
    case SaveError::Cause::NoPermission:
        return text::kSaveNoPermission;
    case SaveError::Cause::ReadOnly:
        return text::kSaveReadOnly;
    case SaveError::Cause::NotAFile:
        return text::kSaveNotAFile;
    case SaveError::Cause::NoFolder:
        return text::kSaveNoFolder;
    case SaveError::Cause::Other:
        break;
    }
    // Other, and any cause value outside the listed ones, shows the system's own words through the
    // pattern.
    return FormatText(text::kSaveOther, {error.system});
}

}  // namespace vx
