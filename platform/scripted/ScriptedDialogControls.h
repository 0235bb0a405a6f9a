#pragma once

#include <map>
#include <string>

#include "platform/DialogControls.h"

namespace platform::scripted {

// Dialog controls held in memory, by number: a stand-in for a panel in tests
// of the logic that reads and writes it.
class ScriptedDialogControls : public DialogControls {
public:
    std::string controlText(int id) const override
    {
        auto found = texts_.find(id);
        return found == texts_.end() ? std::string() : found->second;
    }
    void setControlText(int id, std::string_view text) override { texts_[id] = std::string(text); }
    bool isChecked(int id) const override
    {
        auto found = checks_.find(id);
        return found != checks_.end() && found->second;
    }
    void setChecked(int id, bool checked) override { checks_[id] = checked; }

private:
    std::map<int, std::string> texts_;
    std::map<int, bool> checks_;
};

} // namespace platform::scripted
