/*
 * Runs the registered cases one after another and turns the tally into a process exit code. A
 * failed check marks the current case and prints at once, so a case with several failures still
 * counts once.
 */
#include "check.h"

#include <exception>

namespace check {

namespace {

const char* currentCase = "";
bool currentFailed = false;

} // namespace

// A function-local static is built on first use, so registrars in other source files can add cases
// before main, whatever the initialisation order.
std::vector<Case>& Registry() {
    static std::vector<Case> cases;
    return cases;
}

void Fail(const char* file, int line, const std::string& what) {
    currentFailed = true;
    std::printf("FAIL [%s] %s:%d: %s\n", currentCase, file, line, what.c_str());
    std::fflush(stdout);
}

int RunAllCases() {
    int passed = 0;
    int failed = 0;
    for (const auto& testCase : Registry()) {
        currentCase = testCase.name;
        currentFailed = false;
        try {
            testCase.body();
        } catch (const RequireFailed&) {
            // already reported
        } catch (const std::exception& error) {
            Fail("(exception)", 0, error.what());
        }
        if (currentFailed) {
            ++failed;
        } else {
            ++passed;
            std::printf("ok   %s\n", testCase.name);
        }
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace check
