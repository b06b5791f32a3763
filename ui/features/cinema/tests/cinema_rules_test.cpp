// The texts, measures and series-page rules of the cinema screens, in the three languages.
#include <gtest/gtest.h>

#include "kestova/cinema/cinema_rules.hpp"

using namespace kestova;
using namespace kestova::cinema;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

namespace {

// Each returns a reference, so the case tables below can store &en() as a plain pointer. The table
// behind it has to outlive the vector of cases.
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }
const l10n::L10n& mg() { return l10n::lookup_l10n(l10n::Language::mg); }

// With no duration the item has an unknown length, which the badge and frame tests rely on. The
// title "File <id>" is what shows wherever a text falls back to the library title.
api::CinemaItem video(api::CinemaKind kind, int64_t id, std::optional<double> duration = std::nullopt) {
    api::CinemaItem c;
    c.item.id = id;
    c.item.title = "File " + std::to_string(id);
    c.item.duration = duration;
    c.kind = kind;
    return c;
}

// Season, number and name are optional so that a test can drop one and check the fallback. The
// length is 2700 s, or 45 minutes, and the expected "min left" texts are worked out from it.
api::CinemaItem episode(int64_t id, std::optional<uint32_t> season, std::optional<uint32_t> number,
                        std::optional<std::string> name = std::nullopt) {
    api::CinemaItem c = video(api::CinemaKind::episode, id, 2700);
    c.series = "Blue Coast";
    c.season = season;
    c.episode = number;
    c.episodeTitle = name;
    return c;
}

}  // namespace

TEST(CinemaTexts, TitlesAndLinesInEachLanguage) {
    const api::CinemaItem e4 = episode(1, 1, 4);
    // Without a name, the part after the dot is built from the language's word and the number. A
    // name replaces that part, and a missing number drops the prefix together with its separator.
    EXPECT_EQ(episodeTitle(en(), e4), "E4 · Episode 4");
    EXPECT_EQ(episodeTitle(fr(), e4), "É4 · Épisode 4");
    EXPECT_EQ(episodeTitle(mg(), e4), "T4 · Tapany 4");
    EXPECT_EQ(episodeTitle(en(), episode(1, 1, 2, "Arrival")), "E2 · Arrival");
    EXPECT_EQ(episodeTitle(en(), episode(1, 1, std::nullopt, "Arrival")), "Arrival");
    EXPECT_EQ(episodeTitle(en(), episode(1, 1, std::nullopt)), "File 1");

    // Both letters come from the language: S and E, S and É, F and T. The season and the number
    // are both set here; without a season the whole text gives way to the library title.
    EXPECT_EQ(resumeTitle(en(), e4), "Blue Coast · S1 E4");
    EXPECT_EQ(resumeTitle(fr(), e4), "Blue Coast · S1 É4");
    EXPECT_EQ(resumeTitle(mg(), e4), "Blue Coast · F1 T4");
    EXPECT_EQ(resumeTitle(en(), episode(1, std::nullopt, 4)), "File 1") << "without a season: the library title";

    // The clock gets an hour field once there is an hour to show: 62 s is 1:02, while 75 minutes
    // is 1:15:00 and not 75:00. Seconds are padded, minutes below ten are not.
    EXPECT_EQ(resumeLine(en(), video(api::CinemaKind::personal, 2), seconds(62)), "Personal video · resume at 1:02");
    EXPECT_EQ(resumeLine(fr(), video(api::CinemaKind::film, 2), minutes(75)), "Film · reprendre à 1:15:00");
    EXPECT_EQ(resumeLine(en(), episode(1, 1, 2, "Arrival"), seconds(5)), "Arrival · resume at 0:05");
    // An unnamed episode has nothing to lead with, so the separator goes too and the line starts
    // with the lower-case resume words. The episode number is not put in its place.
    EXPECT_EQ(resumeLine(mg(), episode(1, 1, 2), seconds(5)), "tohizo amin'ny 0:05");
}

TEST(CinemaTexts, CountsChooseTheirForm) {
    struct Case {
        const l10n::L10n* tx;
        int64_t n;
        QString films, series, videos;
    };
    // Zero has its own wording in each language. English "series" is the same for 1 and 12, and
    // Malagasy puts the number after an unchanged noun, so the form can't be made by adding an
    // ending to a shared pattern.
    const std::vector<Case> cases{
        {&en(), 0, "no films", "no series", "no videos"},
        {&en(), 1, "1 film", "1 series", "1 video"},
        {&en(), 12, "12 films", "12 series", "12 videos"},
        {&fr(), 0, "aucun film", "aucune série", "aucune vidéo"},
        {&fr(), 2, "2 films", "2 séries", "2 vidéos"},
        {&mg(), 0, "tsy misy sarimihetsika", "tsy misy andian-tantara", "tsy misy horonan-tsary"},
        {&mg(), 3, "sarimihetsika 3", "andian-tantara 3", "horonan-tsary 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(filmsCount(*c.tx, c.n), c.films);
        EXPECT_EQ(seriesCount(*c.tx, c.n), c.series);
        EXPECT_EQ(videosCount(*c.tx, c.n), c.videos);
    }
    // The count is raised to one before the form is chosen, so 0 reads as the singular "1 season"
    // and not as "0 seasons".
    EXPECT_EQ(seasonCount(en(), 0), "1 season") << "never below one";
    EXPECT_EQ(seasonCount(fr(), 3), "3 saisons");
    EXPECT_EQ(seasonCount(mg(), 1), "fizarana 1");
}

TEST(CinemaTexts, BadgesAndFilmLines) {
    const api::CinemaItem film = video(api::CinemaKind::film, 1, 3600);
    // Remaining time is cut to whole minutes: 60:00 less 55:30 leaves 4:30, shown as 4. With 10 s
    // left the cut would give 0, so the result is held at 1.
    EXPECT_EQ(remainingBadge(en(), film, minutes(55) + seconds(30)), QString("4 min"));
    EXPECT_EQ(remainingBadge(en(), film, minutes(59) + seconds(50)), QString("1 min")) << "never 0";
    // A position past the end, 61 of 60 minutes, gives no badge at all and is not raised to 1. An
    // unknown length does the same, as there is nothing to subtract from.
    EXPECT_FALSE(remainingBadge(en(), film, minutes(61)));
    EXPECT_FALSE(remainingBadge(en(), video(api::CinemaKind::film, 2), minutes(1)));
    api::CinemaItem dated = video(api::CinemaKind::film, 3, 5700);
    dated.year = 1998;
    // 5700 s is 95 minutes. Year and length are each left out when absent, so a film with neither
    // gets an empty line and no stray separator.
    EXPECT_EQ(filmSubtitle(en(), dated), "1998 · 95 min");
    EXPECT_EQ(filmSubtitle(en(), video(api::CinemaKind::film, 4)), "");
}

TEST(CinemaLayout, ColumnsByWidth) {
    struct Case {
        double inner;
        bool phone;
        int cinema, personal;
    };
    // At 1136 eight tiles with seven gaps of 16 are 128 wide, and 560 gives four of the same
    // width. At 2000 the cinema grid stays at 8 columns and its tiles widen, while the personal
    // grid goes on to 7. With gaps of 16, four personal tiles are 240 wide at 1008 but only 238 at
    // 1000, where three are used. The phone flag gives 3 cinema columns at 679, fewer than the 4
    // that a narrower 560 gets without it.
    const std::vector<Case> cases{
        {1136, false, 8, 4}, {560, false, 4, 2}, {500, false, 3, 2}, {2000, false, 8, 7},
        {1000, false, 7, 3}, {1008, false, 7, 4}, {679, true, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner);
        EXPECT_EQ(cinema_grid(c.inner, c.phone).columns, c.cinema);
        EXPECT_EQ(personal_grid(c.inner, c.phone).columns, c.personal);
    }
    const GridMeasure g = cinema_grid(1136, false);
    // There is one gap fewer than there are columns: (1136 - 112) / 8 = 128. The row is then 128 *
    // 1.5 + 46 = 238 high, so a change of tile width moves the row height as well.
    EXPECT_DOUBLE_EQ(g.tile, (1136 - 16 * 7) / 8.0);
    EXPECT_DOUBLE_EQ(g.rowHeight, g.tile * 1.5 + 46);
    // The second column appears somewhere above 850 and at the latest at 1000. The phone flag
    // keeps a single column even at 1000.
    EXPECT_EQ(episode_columns(1000, false), 2);
    EXPECT_EQ(episode_columns(850, false), 1);
    EXPECT_EQ(episode_columns(1000, true), 1);
}

TEST(CinemaLayout, FiltersAndSorts) {
    std::vector<api::CinemaItem> resume{video(api::CinemaKind::personal, 1), video(api::CinemaKind::film, 2),
                                        episode(3, 1, 1)};
    auto ids = [](const std::vector<api::CinemaItem>& l) {
        std::vector<int64_t> out;
        for (const auto& c : l) out.push_back(c.item.id);
        return out;
    };
    // Personal videos are dropped even under "all", so item 1 is in none of the three results.
    // What remains keeps the order of the input.
    EXPECT_EQ(ids(resume_for(resume, CinemaFilter::all)), (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(ids(resume_for(resume, CinemaFilter::films)), (std::vector<int64_t>{2}));
    EXPECT_EQ(ids(resume_for(resume, CinemaFilter::series)), (std::vector<int64_t>{3}));

    std::vector<api::CinemaItem> films{video(api::CinemaKind::film, 1), video(api::CinemaKind::film, 2),
                                       video(api::CinemaKind::film, 3)};
    films[0].addedAt = 10;
    films[1].addedAt = 30;
    films[2].addedAt = 20;
    // Newest first: the times 30, 20 and 10 belong to items 2, 3 and 1.
    EXPECT_EQ(ids(sorted_films(films, CinemaSort::added)), (std::vector<int64_t>{2, 3, 1}));
    EXPECT_EQ(ids(sorted_films(films, CinemaSort::title)), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(placeholder_seed("Blue Coast"), placeholder_seed("Blue Coast"));
}

TEST(SeriesPage, SeasonsAndTheSeasonShown) {
    api::SeriesDetail d;
    d.episodes = {episode(1, 2, 1), episode(2, 5, 1), episode(3, std::nullopt, 1)};
    // The result is sorted and without gaps filled in: the unnumbered episode comes last in the
    // input, yet its season 1 is listed first, and 3 and 4 don't appear.
    EXPECT_EQ(seasons_of(d), (std::vector<int>{1, 2, 5})) << "no season number counts as season 1";
    // season_episodes has to follow the same rule as seasons_of, or season 1 would be listed and
    // then turn out empty.
    EXPECT_EQ(season_episodes(d, 1).size(), 1u);
    api::SeriesDetail later;
    later.episodes = {episode(1, 2, 1), episode(2, 5, 1)};
    // With neither a choice nor a next episode, the first season that exists is shown, here 2 and
    // not 1.
    EXPECT_EQ(shown_season(later, std::nullopt, std::nullopt), 2);
    const NextEpisode third{episode(9, 3, 1), std::nullopt};
    // The order is the user's choice, then the season of the next episode, then the first season.
    // The first two are taken as given: neither 3 nor 1 is among this series' seasons.
    EXPECT_EQ(shown_season(later, std::nullopt, third), 3);
    EXPECT_EQ(shown_season(later, 1, third), 1) << "the user's choice stays";
}

TEST(SeriesPage, EpisodeStatusLines) {
    WatchState s;
    s.seen = {2};
    // Set against the 45-minute length, these leave 33 minutes for id 3 and 30 s for id 4, while
    // id 5 lies past the end.
    s.positions = {{3, minutes(12)}, {4, minutes(44) + seconds(30)}, {5, minutes(50)}, {6, minutes(1)}};
    api::CinemaItem missing = episode(1, 1, 1);
    missing.item.missing = true;
    api::CinemaItem subs = episode(7, 1, 7);
    subs.subtitleLanguages = {"fr", "en"};
    api::CinemaItem noLength = episode(6, 1, 6);
    // The helper sets 2700 s for every episode, so the length has to be removed by hand to get the
    // line without a remaining time.
    noLength.item.duration.reset();
    struct Case {
        api::CinemaItem e;
        const l10n::L10n* tx;
        QString text;
    };
    // Less than a full minute left gets words of its own, where remainingBadge would say 1 min.
    // When the position is past the end or the length is unknown, only the remaining part goes and
    // the position stays. Subtitle languages show for an episode with no state, and with none of
    // these the text is empty.
    const std::vector<Case> cases{
        {missing, &en(), "File not found"},
        {episode(2, 1, 2), &en(), "Watched"},
        {subs, &fr(), "Sous-titres fr, en"},
        {episode(8, 1, 8), &en(), ""},
        {episode(3, 1, 3), &en(), "Resume at 12:00 · 33 min left"},
        {episode(4, 1, 4), &en(), "Resume at 44:30 · less than a minute left"},
        {episode(4, 1, 4), &fr(), "Reprendre à 44:30 · moins d'une minute restante"},
        {episode(5, 1, 5), &en(), "Resume at 50:00"},
        {noLength, &mg(), "Tohizo amin'ny 1:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(episode_status(*c.tx, c.e, s).text, c.text);
    }
    EXPECT_TRUE(episode_status(en(), missing, s).warning);
}

TEST(SeriesPage, PlayButtonAndOverline) {
    // The second member, the resume position, decides between the play and the resume wording.
    // Without an episode number the whole "S1 · E4" part is left out, although the season is
    // known.
    EXPECT_EQ(play_button_label(en(), {episode(1, 1, 4), std::nullopt}), "Play S1 · E4");
    EXPECT_EQ(play_button_label(fr(), {episode(1, 1, 4), minutes(12)}), "Reprendre S1 · É4 à 12:00");
    EXPECT_EQ(play_button_label(en(), {episode(1, 1, std::nullopt), std::nullopt}), "Play");
    EXPECT_EQ(play_button_label(mg(), {episode(1, 1, std::nullopt), seconds(70)}), "Tohizo amin'ny 1:10");
    api::SeriesDetail d;
    d.year = 2019;
    d.genre = "Drama";
    // The genre is upper-cased along with the fixed words, and the season count is passed in, not
    // taken from the detail.
    EXPECT_EQ(series_overline(en(), d, 2), "SERIES · 2019 · DRAMA · 2 SEASONS");
    d.subtitleLanguages = {"fr", "en"};
    d.subtitleFormats = {"srt", "ass"};
    EXPECT_EQ(subtitles_chip(d), "fr · en (srt, ass)");
}

TEST(VideoMenu, EntriesAndTheCoverFrame) {
    api::CinemaItem present = episode(1, 1, 1);
    auto values = [](const std::vector<MenuEntry>& l) {
        std::vector<int> out;
        for (const auto& e : l) out.push_back(e.value);
        return out;
    };
    // Value 1 is the watched mark. It sits at index 1 here but at index 0 for a missing file, so
    // code that acts on an entry has to go by its value and not by its place in the list.
    EXPECT_EQ(values(video_menu_entries(en(), present, false)), (std::vector<int>{0, 1, -1, 2, 3}));
    EXPECT_EQ(video_menu_entries(en(), present, true)[1].label, "Mark as not watched");
    api::CinemaItem missing = present;
    missing.item.missing = true;
    EXPECT_EQ(values(video_menu_entries(fr(), missing, false)), (std::vector<int>{1})) << "only the watched mark";
    EXPECT_EQ(video_menu_entries(fr(), missing, false)[0].label, "Marquer comme vu");

    api::CinemaItem fifty = video(api::CinemaKind::episode, 2, 3000);
    // The sources are tried in order. The player's position, 17:42, wins when the flag is set;
    // then comes the saved position, 5:10 in the next check; then 5:00, a tenth of the 50 minutes.
    // With no length either, the result is 0.
    EXPECT_EQ(frame_time(fifty, true, minutes(17) + seconds(42), minutes(5)), minutes(17) + seconds(42));
    EXPECT_EQ(frame_time(fifty, false, std::nullopt, minutes(5) + seconds(10)), minutes(5) + seconds(10));
    EXPECT_EQ(frame_time(fifty, true, milliseconds(0), std::nullopt), minutes(5)) << "paused at 0:00 falls through";
    EXPECT_EQ(frame_time(video(api::CinemaKind::film, 3), false, std::nullopt, std::nullopt), milliseconds(0));
}
