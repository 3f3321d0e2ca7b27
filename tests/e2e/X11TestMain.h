// The main() of a GoogleTest program that needs the X server and some X tools:
// without DISPLAY or one of the tools it is skipped (77, as ctest is told).
#pragma once

#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>

namespace e2e {

inline int runX11Tests(int argc, char **argv, const QStringList &tools)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    for (const QString &tool : tools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return 77;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace e2e
