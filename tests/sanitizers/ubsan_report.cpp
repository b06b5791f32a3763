// A signed overflow that the undefined-behaviour sanitizer reports. Built only where the sanitizer
// is on (the debug preset): the report must end the program with an error, so that a report
// inside any test fails that test instead of scrolling past in its output.
#include <climits>
#include <cstdio>

int main(int argc, char**) {
    volatile int largest = INT_MAX;
    const int sum = largest + argc;
    std::printf("%d\n", sum);
    return 0;
}
