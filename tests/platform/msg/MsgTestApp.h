#pragma once
// One QCoreApplication for the whole test program, made on first use, so the
// main thread has a Qt event loop as the program's user-interface thread does.

#include <QCoreApplication>

#include <gtest/gtest.h>

class MsgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "tq_platform_msg_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }
};
