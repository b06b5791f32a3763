// The core's start-up hook, each time in a process of its own (the choice is read once, when the
// library is loaded): the crash report is always installed, and error values carry a back trace
// only when the process asks for one, since their texts reach people inside other texts.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "kestova/app/api/bodies.hpp"
#include "kestova/common/error.hpp"

namespace kestova::app::api {
namespace {

constexpr const char* kChild = "KV_LIFECYCLE_CHILD";

TEST(Lifecycle, ErrorsCarryABackTraceOnlyWhenTheProcessAsks) {
    if (const char* expected = std::getenv(kChild)) {
        (void)body(fn::initApp{});
        struct sigaction action {};
        ASSERT_EQ(::sigaction(SIGSEGV, nullptr, &action), 0);
        EXPECT_NE(action.sa_handler, SIG_DFL) << "the crash report is installed";
        const Error error("refused");
        EXPECT_EQ(error.backtrace().has_value(), std::string(expected) == "on");
        EXPECT_EQ(error.text().find("Stack backtrace") != std::string::npos, std::string(expected) == "on");
        return;
    }
    struct Case {
        const char* variable;  // none: unset
        const char* expected;
    } cases[] = {{nullptr, "off"}, {"0", "off"}, {"", "off"}, {"1", "on"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "unset");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.variable) {
                ::setenv("KESTOVA_BACKTRACE", c.variable, 1);
            } else {
                ::unsetenv("KESTOVA_BACKTRACE");
            }
            ::setenv(kChild, c.expected, 1);
            ::execl("/proc/self/exe", "lifecycle", "--gtest_filter=Lifecycle.ErrorsCarryABackTraceOnlyWhenTheProcessAsks",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
}

}  // namespace
}  // namespace kestova::app::api
