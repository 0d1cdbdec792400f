#pragma once
// The main window's engine without the window, in virtual time: the log pane and the controls it
// would fill are a string and two maps. Buttons are "clicked" through the window's operation
// tables, with what the controls hold. Link vx36_consolecore.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "codec/FrameCodec.h"
#include "console/ReadOperations.h"
#include "console/WindowEngine.h"
#include "console/WriteOperations.h"
#include "core/SharedLine.h"
#include "support/RecordingMessageBox.h"
#include "support/VirtualScheduler.h"

namespace vx::test {

class WindowEngineHarness {
public:
    WindowEngineHarness(SharedLine& line, VirtualScheduler& clock) : engine(line, clock, clock, messages)
    {
        m_onLog = engine.OnLog.subscribe([this](const std::string& entry) { log += entry + "\r\n"; });
        m_onControls = engine.OnControls.subscribe([this](const ControlUpdates& updates) {
            for (const ControlUpdate& update : updates) {
                if (update.kind == ControlUpdate::Kind::Text)
                    texts[update.control] = update.text;
                else
                    indices[update.control] = update.index;
            }
        });
    }

    // Opens the engine's port object as 打开 does; true when it opened.
    bool open(int port, std::int32_t rate)
    {
        if (engine.oComm().OpenComm(port, rate) != cComm::kOpened)
            return false;
        engine.portOpened();
        return true;
    }

    // A frame with its CRC, sent as the window sends it: SendCommand of its template.
    void send(const ByteFrame& frame)
    {
        const ByteFrame body(frame.begin(), frame.end() - (frame.size() >= 2 ? 2 : 0));
        engine.SendCommand(GetHEXString(body));
    }

    // A read or write button of the window's operation tables; a write reads `texts` (text boxes)
    // and `indices` (lists, with `texts` as the entry's text).
    void click(const std::string& button)
    {
        for (const ReadOperation& op : ReadOperations()) {
            if (op.button == button) {
                engine.runRead(op);
                return;
            }
        }
        for (const WriteOperation& op : WriteOperations()) {
            if (op.button != button)
                continue;
            std::vector<ControlValue> sources;
            for (const std::string& source : op.sources) {
                ControlValue value;
                value.text = text(source);
                const auto index = indices.find(source);
                value.index = index == indices.end() ? -1 : index->second;
                sources.push_back(value);
            }
            engine.runWrite(op, sources);
            return;
        }
        ADD_FAILURE() << "no operation button " << button;
    }

    std::string text(const std::string& control) const
    {
        const auto it = texts.find(control);
        return it == texts.end() ? std::string() : it->second;
    }

    // The bytes of every "接收:" entry, in order.
    std::vector<ByteFrame> received() const
    {
        std::vector<ByteFrame> frames;
        const std::string label = "接收: \r\n";
        for (std::size_t at = log.find(label); at != std::string::npos; at = log.find(label, at + 1)) {
            const std::size_t start = at + label.size();
            const std::string hex = log.substr(start, log.find("\r\n", start) - start);
            frames.push_back(GetByteArrForHexString(hex, " ").bytes);
        }
        return frames;
    }

    RecordingMessageBox messages;
    WindowEngine engine;
    // The log pane's text since the engine was made, every entry ended by CR LF.
    std::string log;
    std::map<std::string, std::string> texts;
    std::map<std::string, int> indices;

private:
    Subscription m_onLog;
    Subscription m_onControls;
};

}  // namespace vx::test
