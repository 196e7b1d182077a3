#include "ErrorBox.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--hold-lock") == 0)
        return RunLockHolder(argc, argv);
    if (argc >= 2 && (std::strcmp(argv[1], "--squat") == 0 || std::strcmp(argv[1], "--send") == 0))
        return RunForeignPeer(argc, argv);

    // Never a real display: the windows logic needs no screen here.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KemintaApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
