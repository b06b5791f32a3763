/*
 * Runs tables of inputs through two text functions, clean_lyrics_query for song titles and
 * subtitles_to_lrc for WebVTT subtitles, and compares each whole result with the row's expected
 * value. Neither test keeps state between rows, so a new rule is pinned by adding a row. A failed
 * row does not stop the ones after it, and the message names the row by its title or its name.
 */
#include <gtest/gtest.h>

#include "kestova/app/downloads/lyrics_text.hpp"

using namespace kestova::app::downloads;

// A separator splits artist from title only with text on both sides: "AB:CD" gives artist AB and
// title CD, while "Intro:" and ":Intro" stay whole. The first separator counts, so "Rija – Hira —
// Faharoa" keeps its second dash in the title, and the unspaced hyphen of "A-ha" splits nothing.
TEST(LyricsQueryCleanUp, TitlesAndArtists) {
    struct Case {
        const char* title;
        // Absent when no artist is known. An artist found in the title wins over this one: "Dama
        // feat. Bodo - Song" given with "Channel" answers Dama.
        std::optional<std::string> artist;
        // Title first, then artist. The title may end up empty, as for "(Official Video) [HD]",
        // and a blank or unknown-artist name comes back as no artist.
        CleanedQuery cleaned;
    };
    const Case cases[] = {
        {"Singer - Song title (Clip Officiel)", "SingerVEVO", {"Song title", "Singer"}},
        {"Song [Acoustic]", std::nullopt, {"Song (Acoustic)", std::nullopt}},
        {"Song (Official Video)", std::nullopt, {"Song", std::nullopt}},
        {"Song [Prod. by X]", std::nullopt, {"Song", std::nullopt}},
        {"Song (2019)", std::nullopt, {"Song", std::nullopt}},
        {"Song (feat. Y)", std::nullopt, {"Song", std::nullopt}},
        {"Song (Remix)", std::nullopt, {"Song", std::nullopt}},
        {"Song (Acoustic) Remix", std::nullopt, {"Song (Acoustic)", std::nullopt}},
        {"Song (Live [2019])", std::nullopt, {"Song", std::nullopt}},
        {"Song 【MV】 「Ny fitiavana」", std::nullopt, {"Song (MV) (Ny fitiavana)", std::nullopt}},
        {"Song)", std::nullopt, {"Song)", std::nullopt}},
        {"Song (never closed", std::nullopt, {"Song", std::nullopt}},
        {"Song | Channel name @handle #tag", std::nullopt, {"Song", std::nullopt}},
        {"Song @handle | x", std::nullopt, {"Song", std::nullopt}},
        {"«Tiako» “ianao”", std::nullopt, {"Tiako ianao", std::nullopt}},
        {"AB:CD", std::nullopt, {"CD", "AB"}},
        {"Intro:", "Band", {"Intro:", "Band"}},
        {":Intro", std::nullopt, {":Intro", std::nullopt}},
        {"Rija – Hira — Faharoa", std::nullopt, {"Hira — Faharoa", "Rija"}},
        {"A-ha - Take on me", std::nullopt, {"Take on me", "A-ha"}},
        {"Dama feat. Bodo - Song", "Channel", {"Song", "Dama"}},
        {"Song", "Unknown Artist", {"Song", std::nullopt}},
        {"Song", "  MPANAKANTO TSY FANTATRA ", {"Song", std::nullopt}},
        {"Song", "Band - Topic - Topic", {"Song", "Band"}},
        {"Song", "Band VEVO", {"Song", "Band"}},
        {"Song", "  ", {"Song", std::nullopt}},
        {"(Official Video) [HD]", "Band", {"", "Band"}},
        {"Song ft. Other", std::nullopt, {"Song", std::nullopt}},
        {"Song FEAT Other", std::nullopt, {"Song", std::nullopt}},
        {"Loft Party", std::nullopt, {"Loft Party", std::nullopt}},
        {"Light as a Feather", std::nullopt, {"Light as a", std::nullopt}},
        {"Tiako Ianao (Clip Officiel) 2023 HD", std::nullopt, {"Tiako Ianao", std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_lyrics_query(c.title, c.artist), c.cleaned) << c.title;
}

TEST(SubtitlesToLrc, CuesBecomeLines) {
    struct Case {
        const char* name;
        const char* vtt;
        // Absent, not an empty string, when no cue leaves a line to write.
        std::optional<std::string> lrc;
    };
    const Case cases[] = {
        {"repeats that follow each other fold",
         "WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nLa la\r\n\r\n00:02.000 --> 00:03.000 align:start\r\nLa la\r\n\r\n"
         "00:03.040 --> 00:04.000\r\nLa la\r\n",
         "[00:01.00]La la\n"},
        {"a repeat after another line or a gap is written again",
         "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\n00:02.000 --> 00:03.000\nB\n\n00:03.000 --> 00:04.000\nA\n\n"
         "00:04.051 --> 00:05.000\nA\n",
         "[00:01.00]A\n[00:02.00]B\n[00:03.00]A\n[00:04.05]A\n"},
        {"note signs break a run",
         "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\n00:02.000 --> 00:03.000\n♪♪\n\n00:03.000 --> 00:04.000\n- ♪ -\n\n"
         "00:04.000 --> 00:05.000\nA\n",
         "[00:01.00]A\n[00:04.00]A\n"},
        {"markup and entities",
         "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000\n<c.colorE5E5E5>Hello</c> &amp; bye\n  second   line \n",
         "[00:01.00]Hello & bye second line\n"},
        {"entities are replaced in order", "WEBVTT\n\n00:01.000 --> 00:02.000\n&amp;lt;3 &#39;x&#39; 1>0\n",
         "[00:01.00]<3 'x' 1>0\n"},
        {"minutes past the hour", "WEBVTT\n\n1:15:03.2 --> 1:15:04\nLate\n", "[75:03.20]Late\n"},
        {"an end that does not read is the start",
         "WEBVTT\n\n00:01.000 --> soon\nA\n\n00:01.040 --> 00:02.000\nA\n", "[00:01.00]A\n"},
        {"a start that does not read passes the cue over", "WEBVTT\n\nxx --> 00:02.000\nA\n", std::nullopt},
        {"SubRip times", "1\n00:00:01,500 --> 00:00:02,000\nHello\n", std::nullopt},
        {"header only", "WEBVTT\n", std::nullopt},
        {"empty cues", "WEBVTT\n\n00:01.000 --> 00:02.000\n\n00:02.000 --> 00:03.000\n<i></i>\n", std::nullopt},
        {"a timing line ends the text", "WEBVTT\n00:01.000 --> 00:02.000\nA\n00:02.500 --> 00:03.000\nB", 
         "[00:01.00]A\n[00:02.50]B\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(subtitles_to_lrc(c.vtt), c.lrc) << c.name;
}
