#include "platform/Module.h"

#include "platform/module/EchoModule.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tollvane;

TEST(Module, LoadsOnceAndHandsOutItsInterface)
{
    // Loaded from several threads at once: one load, one interface.
    std::vector<const void *> seen(4);
    std::vector<std::thread> threads;
    for (auto &s : seen)
        threads.emplace_back([&s] { s = module::entry("testecho"); });
    for (auto &t : threads)
        t.join();
    for (const void *s : seen)
        EXPECT_EQ(s, seen[0]);
    const auto &echo = module::load<EchoModule>("testecho");
    EXPECT_EQ(echo.version, 1);
    EXPECT_EQ(echo.echo(QStringLiteral("电话")), QStringLiteral("电话电话"));

    // A module of another build is refused, and says which versions met.
    EXPECT_EQ(&module::load<EchoModule>("testecho", 1), &echo);
    try {
        module::load<EchoModule>("testecho", 2);
        FAIL() << "no error";
    } catch (const module::ModuleError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("testecho module is from another build")))
            << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("version 1, not 2"))) << e.what();
    }
}

TEST(Module, MissingModuleNamesItAndWhereItLooked)
{
    try {
        module::entry("nosuchmodule");
        FAIL() << "no error";
    } catch (const module::ModuleError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("libtollvane-nosuchmodule.so"))) << e.what();
        EXPECT_TRUE(e.message().contains(module::folders().value(0))) << e.what();
    }
    // A failed load is not remembered as loaded: it fails the same way again.
    EXPECT_THROW(module::entry("nosuchmodule"), module::ModuleError);
}
