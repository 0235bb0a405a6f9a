/*
 * Lets tests run the distribution writer from its question to its last message box without a user.
 * A test makes a file current, sets the panel and runs the command with the box texts it expects.
 * Answers are queued before the run and the boxes shown are compared after it. Writer, settings
 * controller and test share one ShowState, where the test can see what a run changed.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "base/ShowState.h"
#include "platform/UserAccount.h"
#include "platform/scripted/ScriptedDialogControls.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "res/PanelTemplates.h"
#include "show/DistributionWriter.h"
#include "show/ProfileKeys.h"
#include "show/SettingsController.h"
#include "tests/support/TempFolder.h"

// The writer over the real settings controller, a scripted panel and the
// scripted platform, working in a fresh temporary folder.
class WriterTest : public testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_EQ(scripted.boxes.unansweredScript(), 0u) << "a scripted answer was never asked for";
    }

    // Makes path the current slide-show file, as the settings load would.
    void makeCurrent(const std::string& path)
    {
        state.file.showPath = path;
        settings.openShowFile(path);
        // Boxes raised while opening the file must not count among those of the command under
        // test.
        scripted.boxes.clear();
    }

    // The panel's settings, as the user left them.
    void setPanel(int delay, bool loop, bool displayName)
    {
        panel.setControlText(res::panel::kDelayEdit, std::to_string(delay));
        panel.setChecked(res::panel::kLoopCheck, loop);
        panel.setChecked(res::panel::kDisplayNameCheck, displayName);
    }

    // Answers the question with Yes and expects these boxes in order.
    void runCommandExpecting(std::vector<std::string> texts)
    {
        scripted.boxes.answerYes();
        // The first text is the question, answered with Yes above, so the OKs start at 1: two
        // texts need one Yes and one OK.
        for (std::size_t i = 1; i < texts.size(); ++i)
            scripted.boxes.answerOk();
        writer.onCreateDistributionFile();
        // Stops before the loop could index past the boxes shown. It leaves only this helper, and
        // the calling test runs on.
        ASSERT_EQ(scripted.boxes.shown().size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(scripted.boxes.shown()[i].text, texts[i]);
            EXPECT_EQ(scripted.boxes.shown()[i].flags, i == 0 ? 36u : 16u);
        }
    }

    std::set<std::string> filesIn(const std::filesystem::path& where) const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(where))
            names.insert(entry.path().filename().string());
        return names;
    }

    static std::string header(std::string_view name, int delay, int loop, int displayName)
    {
        return "[Settings]\nname=" + std::string(name) + "\ndelay=" + std::to_string(delay) + "\nloop="
            + std::to_string(loop) + "\ndisplay name=" + std::to_string(displayName) + "\n\n[ImageFiles]\n";
    }

    std::string accountName() const { return platform::userAccountName().str(); }

    // Members are built in this order, and the later ones are constructed from the earlier, so the
    // writer has to stay last.
    TempFolder folder;
    platform::scripted::ScriptedPlatform scripted;
    platform::Platform services = scripted.services();
    platform::scripted::ScriptedDialogControls panel;
    ShowState state;
    SettingsController settings { state, panel, services };
    DistributionWriter writer { state, services, settings };
};
