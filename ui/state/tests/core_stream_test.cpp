// A stream provider over the core client's stream type: frames from the core become the
// provider's items in order, the end frame keeps the last item, and disposal cancels the stream.
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/state/container.hpp"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <string>
#include <vector>

using namespace kestova::state;
namespace ui = kestova::ui;
namespace api = kestova::api;

namespace {

void deliver_text(ui::detail::StreamState<std::string>& s, const std::string& text) {
    api::Writer w;
    w.put_u8(0);
    w.put_text(text);
    s.deliver(w.data(), w.size());
}

TEST(CoreStreamProvider, FramesBecomeItemsInOrder) {
    auto core = std::make_shared<ui::detail::StreamState<std::string>>();
    const StreamProvider<std::string> eventsP = StreamProvider<std::string>([core](Ref) {
        return Stream<std::string>(ui::CoreStream<std::string>(core));
    }).autoDispose();

    Container c;
    std::vector<std::string> items;
    Subscription sub = c.watch(eventsP, [&](const AsyncValue<std::string>& a) {
        if (a.value()) items.push_back(*a.value());
    });
    for (const char* text : {"queued", "downloading", "completed"}) deliver_text(*core, text);
    const uint8_t end[] = {2};
    core->deliver(end, sizeof end);
    EXPECT_EQ(items, std::vector<std::string>({"queued", "downloading", "completed"}));
    EXPECT_EQ(*c.read(eventsP).value(), "completed");
    EXPECT_FALSE(c.read(eventsP).hasError());

    sub.cancel();
    QCoreApplication::processEvents();
    EXPECT_FALSE(c.exists(eventsP));
    EXPECT_TRUE(core->ended());
}

}  // namespace
