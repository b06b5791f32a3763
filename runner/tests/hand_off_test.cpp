/*
 * Checks both ends of the hand-off between program starts, plus two window-side channels.
 * Arguments become a tagged, line-feed-separated UTF-8 message on the sending side, and the
 * receiving side splits and filters such a message again. Each end is compared with literal bytes
 * rather than with the other end, so a matching mistake in both would still show. The dropped-file
 * and app-channel tests call their functions directly, the latter inside a QCoreApplication.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>

#include <cstdio>
#include <cstdlib>

#include "kestova/app_services/channels.hpp"

#include "runner_channels.hpp"
#include "single_instance.hpp"

using namespace kestova::runner;

namespace {
// The tag is taken by its size, not as a C string, so it needs no terminating zero.
QByteArray tagged(const QByteArray& payload) { return QByteArray(kHandOffTag, sizeof kHandOffTag) + payload; }
}  // namespace

TEST(HandOff, HashAndNameFollowFnv1a) {
    // With no bytes to mix in, FNV-1a returns its starting value.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
    // Paths are case-sensitive here: two spellings are two instances.
    EXPECT_NE(instance_name("/opt/k/kestova_media"), instance_name("/opt/K/kestova_media"));
    // The suffix is the path's hash in hexadecimal, the same digits as for "a" above.
    EXPECT_EQ(instance_name("a"), "KestovaMedia-af63dc4c8601ec8c");
}

TEST(HandOff, PayloadKeepsWholeArgumentsOnly) {
    const QString big(40000, QChar(u'é'));  // 80,000 bytes: never fits
    const QString half(30000, QChar(u'é')); // 60,000 bytes + '\n'
    struct Case {
        const char* name;
        QStringList args;
        QByteArray payload;  // after the tag
    };
    // An argument with a control character is skipped and later ones still go, but one that does
    // not fit ends the message: "b" after big is lost. The cases need a kHandOffLimit of at least
    // 60,001 bytes and below the 80,003 that "a" and big would take.
    const std::vector<Case> cases = {
        {"none", {}, ""},
        {"link", {"--link", "https://example.org/v"}, "--link\nhttps://example.org/v\n"},
        {"empty argument travels, receiver drops it", {"", "a"}, "\na\n"},
        {"control characters refused", {"a\nb", "c\rd", "e\tf", "ok"}, "ok\n"},
        {"U+FFFD travels", {QString(QChar::ReplacementCharacter) + ".mp3"}, "\xef\xbf\xbd.mp3\n"},
        {"too long: cut before the argument", {"a", big, "b"}, "a\n"},
        {"second does not fit whole", {half, half}, half.toUtf8() + "\n"},
    };
    for (const auto& c : cases) {
        const QByteArray p = hand_off_payload(c.args);
        EXPECT_EQ(p, tagged(c.payload)) << c.name;
        // The limit counts the bytes after the tag.
        EXPECT_LE(p.size(), qsizetype(sizeof kHandOffTag) + kHandOffLimit) << c.name;
    }
}

TEST(HandOff, ReceiverSplitsAndFilters) {
    struct Case {
        const char* name;
        QByteArray message;
        QStringList args;
    };
    // QString::fromUtf8 turns bad bytes into U+FFFD, which may also be genuine text, so finding it
    // in the decoded result cannot prove an argument invalid.
    const std::vector<Case> cases = {
        {"empty", tagged(""), {}},
        {"two", tagged("--link\nhttps://example.org/v\n"), {"--link", "https://example.org/v"}},
        {"empty pieces dropped", tagged("\n\na\n\nb"), {"a", "b"}},
        {"control character refused", tagged("a\rb\nc\n"), {"c"}},
        {"invalid UTF-8 refused", tagged("\xff\xfe\nok\n"), {"ok"}},
        {"overlong form refused", tagged("\xc0\xaf\nok\n"), {"ok"}},
        {"encoded surrogate refused", tagged("\xed\xa0\x80\nok\n"), {"ok"}},
        {"cut character refused", tagged("a\xe2\x82\nok\n"), {"ok"}},
        {"U+FFFD kept whole", tagged("\xef\xbf\xbd song.mp3\n"), {QString::fromUtf8("\xef\xbf\xbd song.mp3")}},
        {"non-BMP kept", tagged("\xf0\x9f\x8e\xb5.mp3\n"), {QString::fromUtf8("\xf0\x9f\x8e\xb5.mp3")}},
        {"wrong tag", QByteArray("XXXXa\n"), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_hand_off(c.message), c.args) << c.name;
}

TEST(DropChannel, ForwardsLocalPathsUpToTheLimit) {
    QList<QUrl> urls;
    for (int i = 0; i < 600; ++i) urls << QUrl::fromLocalFile(QStringLiteral("/d/%1.mp3").arg(i));
    const QStringList paths = dropped_paths(urls);
    // Stops here on a wrong size, because front() and back() need a non-empty list.
    ASSERT_EQ(paths.size(), kDropLimit);
    EXPECT_EQ(paths.front(), "/d/0.mp3");
    EXPECT_EQ(paths.back(), "/d/499.mp3");

    const QString music = QString::fromUtf8("/d/\xf0\x9f\x8e\xb5 song.flac");
    EXPECT_EQ(dropped_paths({QUrl("https://example.org/x"), QUrl::fromLocalFile(music)}), QStringList{music});
}

TEST(AppChannel, TerminateAnswersThenEndsTheProcessWithZero) {
    using kestova::app::ChannelReply;
    using kestova::app::Messenger;
    // QCoreApplication keeps referring to argc and argv, so both must outlive it.
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    QCoreApplication app(argc, argv);
    install_app_channel();
    const QString channel = QString::fromLatin1(kestova::app::kAppChannel);

    std::vector<ChannelReply::Kind> kinds;
    Messenger::instance().invoke(channel, "minimize", {}, [&](const ChannelReply& r) { kinds.push_back(r.kind); });
    QCoreApplication::processEvents();
    EXPECT_EQ(kinds, std::vector<ChannelReply::Kind>{ChannelReply::Kind::notImplemented});

    // The statement runs in a child process, so its exit leaves the test program running. The text
    // is matched against the child's standard error, and abort() ends it by a signal, which cannot
    // pass as exit code 0.
    EXPECT_EXIT(
        {
            Messenger::instance().invoke(channel, "terminate", {}, [](const ChannelReply& r) {
                if (r.succeeded()) std::fputs("answered\n", stderr);
            });
            QCoreApplication::processEvents();
            std::abort();  // not reached when terminate ends the process
        },
        ::testing::ExitedWithCode(0), "answered");
}
