#include "TrayHost.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Protocol = TrayHost::Protocol;

struct ShowCase {
    const char *name;
    TrayHostState state;
    std::optional<Protocol> made;
    bool canShow;
};

const ShowCase ShowCases[] = {
    {"nothing", {false, false, false}, std::nullopt, false},
    {"xembed tray", {false, false, true}, std::nullopt, true},
    {"panel with watcher and host", {true, true, false}, std::nullopt, true},
    {"panel hosting both", {true, true, true}, std::nullopt, true},
    // Qt would take the watcher, which shows the icon nowhere, over the XEmbed tray.
    {"watcher without host beside xembed", {true, false, true}, std::nullopt, false},
    {"host flag left by a gone watcher", {false, true, false}, std::nullopt, false},
    {"xembed icon, xembed tray gone for a panel", {true, true, false}, Protocol::XEmbed, false},
    {"xembed icon, panel hosting both", {true, true, true}, Protocol::XEmbed, true},
    {"notifier icon, only xembed left", {false, false, true}, Protocol::StatusNotifier, false},
    {"notifier icon, panel back", {true, true, false}, Protocol::StatusNotifier, true},
};

TEST(TrayHostTest, IconCanShowOnlyInAHostOfItsProtocol)
{
    for (const ShowCase &c : ShowCases)
        EXPECT_EQ(TrayHost::IconCanShow(c.state, c.made), c.canShow) << c.name;
}

TEST(TrayHostTest, ProtocolIsFixedByTheFirstIcon)
{
    TrayHost host;
    int changes = 0;
    QObject::connect(&host, &TrayHost::Changed, [&changes] { ++changes; });
    host.SetState({true, true, true});
    host.SetState({true, true, true});
    EXPECT_EQ(changes, 1);   // only a change is reported
    EXPECT_FALSE(host.IconProtocol());

    host.NoteIconMade();
    EXPECT_EQ(host.IconProtocol(), Protocol::StatusNotifier);
    host.SetState({false, false, true});
    host.NoteIconMade();   // a later icon changes nothing: Qt keeps its first choice
    EXPECT_EQ(host.IconProtocol(), Protocol::StatusNotifier);
    EXPECT_FALSE(host.IconCanShow());
    EXPECT_EQ(changes, 2);
}

} // namespace
