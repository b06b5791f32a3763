#include "platform_open.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace kestova::runner {
namespace {

// A message with the context it came with, kept while the application is being built.
struct HeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};

QtMessageHandler previous_handler = nullptr;
std::mutex held_lock;  // Qt may report from its own threads while the platform opens
std::vector<HeldMessage>* held = nullptr;
const char* program_name = "kestova_media";

// While the application is built, the only fatal message Qt gives is that no platform could be
// opened.
void hold_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s: %s\n", program_name, kNoDisplayText);
        std::fflush(stderr);
        std::_Exit(kNoDisplayExit);
    }
    std::unique_lock<std::mutex> lock(held_lock);
    if (!held) {  // a late caller from another thread: the application is built
        lock.unlock();
        if (previous_handler) previous_handler(type, context, text);
        return;
    }
    held->push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                     context.category ? context.category : "", context.line, text});
}

}  // namespace

std::unique_ptr<QGuiApplication> open_application(int& argc, char** argv) {
    if (argc > 0 && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        program_name = slash ? slash + 1 : argv[0];
    }
    std::vector<HeldMessage> messages;
    held = &messages;
    previous_handler = qInstallMessageHandler(hold_message);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(previous_handler);
    {
        const std::lock_guard<std::mutex> lock(held_lock);
        held = nullptr;
    }
    for (const HeldMessage& m : messages) {
        const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
        if (previous_handler) previous_handler(m.type, context, m.text);
        else qt_message_output(m.type, context, m.text);
    }
    return app;
}

}  // namespace kestova::runner
