#include "TestSupport.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct PlatformCase
{
    const char *name;
    const char *sessionType;      // nullptr: unset
    const char *waylandDisplay;   // nullptr: unset
    const char *chosenPlatform;   // QT_QPA_PLATFORM before; nullptr: unset
    std::vector<const char *> arguments;
    const char *platformAfter;    // nullptr: still unset
};

void PrintTo(const PlatformCase &c, std::ostream *out)
{
    *out << c.name;
}


class PreferX11Test : public ::testing::TestWithParam<PlatformCase>
{
};

std::optional<QByteArray> Value(const char *text)
{
    return text ? std::optional<QByteArray>(QByteArray(text)) : std::nullopt;
}

TEST_P(PreferX11Test, ChoosesXcbOnlyOnWaylandWhenTheUserChoseNothing)
{
    const PlatformCase &c = GetParam();
    ScopedEnv session("XDG_SESSION_TYPE", Value(c.sessionType));
    ScopedEnv wayland("WAYLAND_DISPLAY", Value(c.waylandDisplay));
    ScopedEnv platform("QT_QPA_PLATFORM", Value(c.chosenPlatform));

    std::vector<QByteArray> storage = { "keminta" };
    for (const char *argument : c.arguments)
        storage.emplace_back(argument);
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());

    WindowSystem::PreferX11OnWayland(int(argv.size()), argv.data());
    EXPECT_EQ(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), c.platformAfter != nullptr);
    if (c.platformAfter) {
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.platformAfter));
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, PreferX11Test,
    ::testing::Values(PlatformCase { "WaylandSession", "wayland", nullptr, nullptr, {}, "xcb" },
        PlatformCase { "WaylandDisplayOnly", "tty", "wayland-0", nullptr, {}, "xcb" },
        PlatformCase { "X11Session", "x11", nullptr, nullptr, {}, nullptr },
        PlatformCase { "EmptyWaylandDisplay", nullptr, "", nullptr, {}, nullptr },
        PlatformCase { "UserChoseByVariable", "wayland", "wayland-0", "wayland", {}, "wayland" },
        PlatformCase { "UserChoseByArgument", "wayland", nullptr, nullptr, { "-platform", "wayland" }, nullptr },
        PlatformCase { "UserChoseByLongArgument", "wayland", nullptr, nullptr, { "--platform=offscreen" }, nullptr },
        PlatformCase { "OtherArgumentsDoNotCount", "wayland", nullptr, nullptr, { "-style", "fusion" }, "xcb" }),
    [](const ::testing::TestParamInfo<PlatformCase> &info) { return std::string(info.param.name); });

} // namespace
