// Decoding covers (the reference fixture's covers, oversized files, a decompression bomb) and the
// seed workers: one read per path, at most two at once in request order, the memory of 400.
#include "kestova/covers/cover_image.hpp"
#include "kestova/covers/cover_seeds.hpp"
#include "kestova/covers/material_color.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <sys/resource.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>

using namespace kestova::covers;

namespace {

// The folder comes from a preprocessor string, so it is fixed when the test is built and not
// looked up at run time.
const QString kFixtures = QStringLiteral(KV_COVER_FIXTURES);

// Parses the file anew on each call. A file that cannot be opened leaves the parser with no input,
// which makes it throw and fails the calling test.
nlohmann::json fixture() {
    std::ifstream in((kFixtures + "/cover_tones.json").toStdString());
    return nlohmann::json::parse(in);
}

// Base 16 accepts the digits with or without a leading 0x. A JSON null makes the string conversion
// throw, so optional entries have to be tested for null before they come here.
uint32_t argb(const nlohmann::json& hex) { return uint32_t(std::stoul(hex.get<std::string>(), nullptr, 16)); }

std::vector<uint32_t> argbs(const nlohmann::json& list) {
    std::vector<uint32_t> out;
    for (const auto& v : list) out.push_back(argb(v));
    return out;
}

// Runs the event loop until `done` holds or two seconds pass.
template <typename F>
bool wait_for(F done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The condition is asked once more after the loop, so one that becomes true during the last
    // round of events still counts. It may run many times and must therefore have no side effects.
    return done();
}

// Computes the checksum PNG requires, bit by bit with the reflected polynomial: the register
// starts as all ones and is inverted at the end. A wrong value would let a decoder reject the file
// as damaged before it reaches the pixel data.
uint32_t crc32(const QByteArray& bytes) {
    uint32_t c = 0xFFFFFFFF;
    for (const char ch : bytes) {
        c ^= uint8_t(ch);
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFF;
}

// PNG stores its integers with the highest byte first; shifting gives that order on any machine.
// 16000 (0x3E80) becomes 00 00 3E 80.
QByteArray be32(uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

// The length counts the data alone, while the checksum covers the type and the data. An empty
// chunk such as IEND still gets its length of 0 and its checksum.
QByteArray png_chunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(uint32_t(data.size())) + body + be32(crc32(body));
}

// A decompression bomb: a grey PNG of `side` × `side` pixels, all zero, deflated row by row (a
// few hundred kilobytes on disk for hundreds of megabytes decoded).
QByteArray png_bomb(uint32_t side) {
    QByteArray ihdr = be32(side) + be32(side);
    ihdr += char(8);  // bit depth
    ihdr += char(0);  // greyscale
    // Compression, filter and interlace methods, all 0. They bring the header to the 13 bytes PNG
    // demands: 4 + 4 + 1 + 1 + 3.
    ihdr += QByteArray(3, 0);
    QByteArray zlib;
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    // One row serves for the whole picture, so making the file never needs the decoded size in
    // memory. With a side of 16000 the row is 16001 bytes.
    const std::vector<Bytef> row(side + 1, 0);  // filter byte and pixels
    std::vector<Bytef> out(1 << 16);
    for (uint32_t y = 0; y < side; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        // Only the last row finishes the stream. Finishing earlier would end the compressed data
        // before all the rows are in it.
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        do {
            // A completely filled buffer means deflate may hold more output, so the loop empties
            // it and calls again until some room is left over. Moving on sooner could lose the end
            // of the stream after the last row.
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            zlib.append(reinterpret_cast<const char*>(out.data()), int(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", zlib) +
           png_chunk("IEND", {});
}

// Reads the highest resident size the process has reached, in kilobytes on Linux. The mark does
// not fall when memory is freed, so a large buffer that lived only briefly during a decode still
// shows.
long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(CoverDecode, FixtureCoversGiveTheReferenceAnswers) {
    const auto f = fixture();
    // Without a minimum, an empty list would skip the loop and let the test pass with nothing
    // compared.
    ASSERT_GE(f["covers"].size(), 5u);
    for (const auto& cover : f["covers"]) {
        const QString path = kFixtures + "/" + QString::fromStdString(cover["file"].get<std::string>());
        SCOPED_TRACE(path.toStdString());
        QImage image = decodeCoverExact(path, QSize(64, 64));
        ASSERT_EQ(image.size(), QSize(64, 64));
        // This format fixes the bytes in memory as red, green, blue, alpha on any machine, which
        // the indexes p[0] to p[3] below rely on.
        image.convertTo(QImage::Format_RGBA8888);
        std::vector<uint32_t> opaque;
        for (int y = 0; y < 64; ++y) {
            const uchar* p = image.constScanLine(y);
            for (int x = 0; x < 64; ++x, p += 4) {
                // Only fully opaque pixels go to the quantizers; alpha 254 is already left out.
                // The channels are packed again as 0xAARRGGBB, the form of the fixture's colours.
                if (p[3] == 255) opaque.push_back(0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2]);
            }
        }
        // The vectors are compared element by element, so the order of the colours has to match as
        // well as their values.
        EXPECT_EQ(material::quantize_wu(opaque, 128), argbs(cover["wu"]));
        const auto ranked = material::score(material::quantize_celebi(opaque, 128));
        EXPECT_EQ(ranked, argbs(cover["seeded"]));
        // where the reference agrees with itself whatever its random start, so does the port
        if (!cover["ranked"].is_null()) {
            EXPECT_EQ(ranked, argbs(cover["ranked"]));
            // Runs the whole path from file to seed as well, so a difference between its own
            // decoding or pixel choice and the steps above would show here.
            EXPECT_EQ(readCoverSeed(path), std::optional<uint32_t>(argb(cover["seed"])));
        }
    }
}

TEST(CoverDecode, HostileFilesEndWithoutASeedAndWithoutTheMemory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString red = kFixtures + "/quadrants.png";
    // The baseline: the untouched picture gives a seed, so a missing one for its enlarged copy
    // comes from the size.
    ASSERT_TRUE(readCoverSeed(red).has_value());

    // Trailing bytes do not stop a PNG from decoding: only the size check does.
    struct Case {
        const char* name;
        qint64 size;
        bool decodes;
    };
    // The limit itself is still accepted and one byte more is refused, which pins the comparison
    // to the exact boundary.
    for (const Case& c : {Case{"at-limit.png", kMaxCoverFileBytes, true},
                          Case{"over-limit.png", kMaxCoverFileBytes + 1, false}}) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(QFile::copy(red, path));
        QFile file(path);
        ASSERT_TRUE(file.resize(c.size));  // sparse: no real 64 MiB written
        EXPECT_EQ(readCoverSeed(path).has_value(), c.decodes) << c.name;
        EXPECT_EQ(decodeCoverToWidth(path, 48).isNull(), !c.decodes) << c.name;
    }

    const QString bomb = dir.filePath("bomb.png");
    {
        QFile file(bomb);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png_bomb(16000));  // 256 MB of pixels once decoded
        // Under 2 MiB, the file is far below the limit used above, so the size check cannot be
        // what turns it away.
        ASSERT_LT(file.size(), 2 << 20);
    }
    // Taken after the bomb has been built and written, so the memory spent on making it is not
    // charged to the decoders.
    const long before = peak_rss_kb();
    EXPECT_FALSE(readCoverSeed(bomb).has_value());
    EXPECT_TRUE(decodeCoverToWidth(bomb, 200).isNull());
    // The allowance is 64 MiB, while the full picture needs about 256 MB. Either call decoding it
    // whole would break the bound.
    EXPECT_LT(peak_rss_kb() - before, 64 * 1024) << "kB more at peak";

    EXPECT_FALSE(readCoverSeed(dir.filePath("missing.png")).has_value());
    const QString text = dir.filePath("not-an-image.jpg");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }
    EXPECT_FALSE(readCoverSeed(text).has_value());
}

namespace {

// A reader that holds every read until released and records what it saw.
struct GatedReader {
    // Guards all the fields below, since the reads run on worker threads while the test thread
    // polls and opens the gate.
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int running = 0, maxRunning = 0, reads = 0;
    std::vector<QString> order;

    // The returned function keeps a pointer to this object, so the object must outlive the workers
    // using it. The tests declare the gate before the CoverSeeds, which is therefore destroyed
    // first.
    CoverSeeds::Reader reader() {
        return [this](const QString& path) -> CoverSeeds::Seed {
            std::unique_lock lock(mutex);
            ++reads;
            order.push_back(path);
            maxRunning = std::max(maxRunning, ++running);
            // Waiting gives up the mutex, so a second read can enter and be counted while the
            // first is held. The condition also covers a gate opened before the wait began.
            cv.wait(lock, [this] { return open; });
            --running;
            if (path == "throws") throw std::runtime_error("broken file");
            // The seed carries the length of the path, so an answer can be matched to its request:
            // "a" gives 0xFF000001 and "dddd" gives 0xFF000004.
            return 0xFF000000u | uint32_t(path.size());
        };
    }
    void release() {
        std::lock_guard lock(mutex);
        // The gate stays open from here on, so reads that start later pass straight through.
        open = true;
        cv.notify_all();
    }
    int readCount() {
        std::lock_guard lock(mutex);
        return reads;
    }
};

} // namespace

TEST(CoverSeedsWorkers, OneReadPerPathAtMostTwoAtOnceInOrder) {
    GatedReader gate;
    CoverSeeds seeds(gate.reader());
    std::vector<std::pair<QString, CoverSeeds::Seed>> answers;
    QObject receiver;
    for (const QString path : {"a", "a", "bb", "ccc", "a", "dddd", "throws"}) {
        // The path is captured by value because the callback runs after the loop variable is gone.
        seeds.compute(path, &receiver, [&answers, path](CoverSeeds::Seed s) { answers.emplace_back(path, s); });
    }
    // Waits until two reads are really inside the gate. It is still closed, so neither can finish
    // and the job counts below hold still.
    ASSERT_TRUE(wait_for([&] { return gate.readCount() == 2; }));
    EXPECT_EQ(seeds.runningJobs(), 2);
    EXPECT_EQ(seeds.waitingJobs(), 3);  // ccc, dddd, throws; the later "a" joined the first
    gate.release();
    // Seven requests give seven answers, though only five different paths are read: the two
    // repeats of "a" share the first read.
    ASSERT_TRUE(wait_for([&] { return answers.size() == 7; }));
    EXPECT_EQ(gate.maxRunning, 2);
    EXPECT_EQ(gate.reads, 5);
    ASSERT_EQ(gate.order.size(), 5u);
    // The waiting reads start in their order, but two workers record their starts in a race:
    // the later three are compared as a set.
    std::vector<QString> later(gate.order.begin() + 2, gate.order.end());
    std::sort(later.begin(), later.end());
    EXPECT_EQ(later, (std::vector<QString>{"ccc", "dddd", "throws"}));
    // All three requests for "a" must get the value of its one read, not just the first.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), std::make_pair(QString("a"), CoverSeeds::Seed(0xFF000001))), 3);
    EXPECT_EQ(seeds.runningJobs(), 0);

    // A failed read is an answer ("none") that stays remembered: no second read.
    const auto failed = std::find_if(answers.begin(), answers.end(), [](const auto& a) { return a.first == "throws"; });
    ASSERT_NE(failed, answers.end());
    EXPECT_EQ(failed->second, CoverSeeds::Seed());
    // The outer optional says whether the path is remembered, the inner one whether it has a seed.
    // A plain nullopt would make the outer one empty and mean "never read".
    EXPECT_EQ(seeds.cached("throws"), std::optional<CoverSeeds::Seed>(std::in_place, std::nullopt));
    EXPECT_EQ(seeds.cached("dddd"), std::optional<CoverSeeds::Seed>(0xFF000004));
}

TEST(CoverSeedsWorkers, AnswersArriveOnTheUiThreadAndAThrowingListenerStopsNoOne) {
    GatedReader gate;
    CoverSeeds seeds(gate.reader());
    QObject receiver;
    std::vector<QThread*> threads;
    seeds.compute("a", &receiver, [&](CoverSeeds::Seed) {
        threads.push_back(QThread::currentThread());
        // Thrown after the thread is recorded, so two entries below prove that both listeners ran
        // in spite of the exception.
        throw std::runtime_error("listener broke");
    });
    seeds.compute("a", &receiver, [&](CoverSeeds::Seed) { threads.push_back(QThread::currentThread()); });
    gate.release();
    ASSERT_TRUE(wait_for([&] { return threads.size() == 2; }));
    EXPECT_EQ(threads[0], QCoreApplication::instance()->thread());
    EXPECT_EQ(threads[1], QCoreApplication::instance()->thread());
}

TEST(CoverSeedsWorkers, ADestroyedReceiverIsNotCalled) {
    GatedReader gate;
    CoverSeeds seeds(gate.reader());
    bool called = false;
    {
        QObject receiver;
        // The receiver dies at the end of this block while the gate still holds the read, so the
        // answer is certain to come too late for it.
        seeds.compute("a", &receiver, [&](CoverSeeds::Seed) { called = true; });
    }
    gate.release();
    // No callback is expected, so the remembered seed is the sign that the read has ended. It also
    // shows that the result is kept without a listener.
    ASSERT_TRUE(wait_for([&] { return seeds.cached("a").has_value(); }));
    EXPECT_FALSE(called);
}

TEST(CoverSeedsWorkers, TheFourHundredAndFirstCoverEvictsTheLeastRecent) {
    // Atomic because the workers count here while the test thread reads the number.
    std::atomic<int> reads = 0;
    CoverSeeds seeds([&](const QString&) -> CoverSeeds::Seed { ++reads; return 0xFF123456; });
    QObject receiver;
    int answered = 0;
    // Adds exactly one to the answers either way, at once for a remembered path and through the
    // callback otherwise. The waits below can therefore count on one answer per call.
    const auto ask = [&](int i) {
        const QString path = QString::number(i);
        if (seeds.cached(path)) {
            ++answered;
            return;
        }
        seeds.compute(path, &receiver, [&](CoverSeeds::Seed) { ++answered; });
    };
    for (int i = 0; i < 401; ++i) {  // one after the other: answers are remembered in that order
        ask(i);
        ASSERT_TRUE(wait_for([&] { return answered == i + 1; }));
    }
    EXPECT_EQ(reads, 401);
    ask(400);  // remembered
    ask(0);    // evicted: read again
    ASSERT_TRUE(wait_for([&] { return answered == 403; }));
    // Of the two extra requests only path 0 reaches the reader: 401 reads become 402, while the
    // answers go from 401 to 403.
    EXPECT_EQ(reads, 402);
}

TEST(CoverSeedProvider, AnswersTonesForAPathAndNeutralWithoutOne) {
    std::atomic<int> reads = 0;
    // Wraps the real reader only to count its calls. The providers below are declared after this
    // object and so are destroyed before it.
    CoverSeeds seeds([&](const QString& path) { ++reads; return readCoverSeed(path); });
    const auto theme = kestova::design::KvTheme::instance();
    theme->setMode("dark");

    CoverSeedProvider none, first, second;
    for (CoverSeedProvider* p : {&none, &first, &second}) p->setSeeds(&seeds);
    none.setPath("");
    EXPECT_FALSE(none.loading());
    EXPECT_EQ(none.tones().tones, CoverTones::neutral(kestova::design::kDark));

    const QString path = kFixtures + "/sunset.png";
    first.setPath(path);
    second.setPath(path);
    // No events have run since the paths were set, so the answer cannot have been delivered yet,
    // even if a worker has already finished.
    EXPECT_TRUE(first.loading());
    EXPECT_EQ(first.tones().tones, CoverTones::neutral(kestova::design::kDark));  // while loading
    ASSERT_TRUE(wait_for([&] { return !first.loading() && !second.loading(); }));
    EXPECT_EQ(reads, 1);
    ASSERT_TRUE(first.hasSeed());
    EXPECT_EQ(first.seed().rgba(), 0xFF283593u);
    EXPECT_EQ(second.tones().tones, CoverTones::fromSeed(0xFF283593, kestova::design::Brightness::dark));

    // The palette follows the theme; a remembered path answers at once.
    theme->setMode("light");
    // Read directly after the mode change with no events in between, so the new palette must be
    // there at once, and from the same seed.
    EXPECT_EQ(first.tones().tones, CoverTones::fromSeed(0xFF283593, kestova::design::Brightness::light));
    CoverSeedProvider third;
    third.setSeeds(&seeds);
    third.setPath(path);
    EXPECT_FALSE(third.loading());
    EXPECT_TRUE(third.hasSeed());
    EXPECT_EQ(reads, 1);
    // The theme is one shared instance, so the mode is put back for the tests that run after this
    // one.
    theme->setMode("dark");
}
