/*
 * Checks the reading of two kinds of HTML: the week grid, which yields a list of events, and the
 * detail page, whose markup sits escaped inside a script call. The helpers wrap short cells into a
 * page, mostly leaving tags unclosed, so the parsers are also held to tolerating loose markup.
 * Both parsers must refuse pages nested too deep instead of returning part of them.
 */
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "core/agenda/detail_page.hpp"
#include "core/agenda/week_page.hpp"

namespace kova::agenda {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::string repeated(std::string_view piece, int times) {
    std::string text;
    while (times-- > 0) text += piece;
    return text;
}

std::string event_cell(std::string_view id, std::string_view color = "#99CCFF") {
    return fmt::format(R"html(<td bgcolor="{}"><img onclick="DetEve('{}','20250113')"><b>Algo</b>)html", color, id);
}

std::string hour_row(std::string_view label, std::string_view cells) {
    return fmt::format(R"(<tr><td bgcolor="#DDDDDD">{}{})", label, cells);
}

// A refused page makes value() throw, so these checks fail loudly instead of seeing an empty list.
Events events_in(const std::string& rows) {
    return parse_agenda_week("<table>" + rows + "</table>").value().events;
}

TEST(WeekPage, ReadsAnEventFromItsImageAndBoldText) {
    // The colour nearest the content wins, so red replaces the cell's own. The id is the first
    // argument of DetEve and the date the last. The bold text splits at its first dash, which
    // leaves "TD - 2" whole as the subtitle.
    const auto events = events_in(hour_row(" 08h30&nbsp;", R"html(<td bgcolor="#99CCFF"><div bgcolor="red">
        <img src="a.gif"><IMG alt="Détail : Cours" onMouseOver="f('x');DetEve('12','USR42','20250113');g('y')">
        <b> R&amp;D - <i>TD</i> - 2 </b><b>other</b></div>)html"));
    EXPECT_THAT(events, ElementsAre(AgendaEvent{.id = "12",
                                                .title = "R&D",
                                                .subtitle = "TD - 2",
                                                .start = "08:30:00",
                                                .event_type = "Cours",
                                                .color = "red",
                                                .date = "20250113"}));
}

TEST(WeekPage, TakesOnlyQuotedAndClosedArguments) {
    // Unquoted arguments are passed over and the unclosed '4 is ignored, which leaves '3' as the
    // last one. An event without a readable id still comes out.
    const std::tuple<std::string_view, std::string_view, std::string_view> calls[] = {
        {"DetEve('123')", "123", ""}, {"DetEve(1, 2)", "", ""}, {"DetEve('1',2,'3','4", "1", "3"}};
    for (const auto& [call, id, date] : calls) {
        const auto events =
            events_in(hour_row("08h00", fmt::format(R"(<td bgcolor=red><img onx="{}"><b>A</b>)", call)));
        ASSERT_EQ(events.size(), 1) << call;
        EXPECT_EQ(events[0].id, id) << call;
        EXPECT_EQ(events[0].date, date) << call;
    }
}

TEST(WeekPage, CarriesTheHourDownTheGridAndMeetsEachEventOnce) {
    // "midi" is no hour, so 08:00 carries on to "3". The upper-case grey marks a free cell, while
    // the same grey in lower case is taken as an event. Cells with no colour or a blank title are
    // left out. "4" and "1" sit in an inner table, yet must not be read again through the cell
    // around it.
    const auto events =
        events_in("<tr>" + event_cell("before any hour") +
                  hour_row("08h00", event_cell("1") + event_cell("free", "#EDEDED") + event_cell("2", "#ededed")) +
                  hour_row("midi", event_cell("3") + event_cell("colourless", "") +
                                       R"html(<td bgcolor=red><img onclick="DetEve('untitled')"><b> </b>)html") +
                  hour_row("10h00", "<td><table><tr>" + event_cell("4") + event_cell("1") + "</table>"));

    std::vector<std::string> seen;
    for (const auto& event : events) seen.push_back(event.id + '@' + event.start);
    EXPECT_THAT(seen, ElementsAre("1@08:00:00", "2@08:00:00", "3@08:00:00", "4@10:00:00", "1@10:00:00"));
}

TEST(WeekPage, IsWholeOnlyWithItsClosingTag) {
    EXPECT_TRUE(parse_agenda_week("<p>Vacances</HTML>")->whole);
    EXPECT_FALSE(parse_agenda_week("<html><table><tr><td")->whole);
}

TEST(WeekPage, RefusesPagesThatWouldMultiplyTheirSize) {
    // If each of the 2,000 images made an event titled with the unclosed bold text of 100,000
    // characters, the result would hold 200 million.
    const auto images = repeated(R"html(<img onclick="DetEve('1')">)html", 2000);
    EXPECT_FALSE(parse_agenda_week(repeated("<table>" + hour_row("08h00", event_cell("1")), 200)));
    EXPECT_FALSE(parse_agenda_week("<table>" + hour_row("08h00", "<td bgcolor=red>" + images + "<b>") +
                                   std::string(100'000, 'x')));
}

EventDetail detail_in(const std::string& cells) {
    return parse_event_detail("parent.MajDet('<table><tr>" + cells + "</table>');").detail;
}

TEST(DetailPage, ReadsTheEscapedFragment) {
    // The backslashes are part of the page, as the raw string keeps them. A link with blank text
    // is skipped, so the room is the second link. teacher_ids runs parallel to teachers: the first
    // "Zoé" has no id, and the second is dropped as a repeat. Learners keep their repeats.
    const auto page = parse_event_detail(R"html(<script>parent.MajDet('<table><tr><td>Début : 08:30<td>Fin : 10:00\n
        <tr><td><a onclick=\"VisRes(\'9\');\"> <\/a><a onclick=\"VisRes(\'123\');\">KE-1<\/a><a onclick=VisRes(4)>B<\/a>
        <tr><td>Formateurs<td><a onclick=\"VisUser(7)\">Loïc D\'ARC<\/a><a>Zoé<\/a><a onclick=VisUser(8)>Zoé<\/a>
        <tr><td>Apprenants<td><a>A<\/a><a> <\/a><a>A<\/a><\/table>');</script>)html");
    EXPECT_TRUE(page.found);
    EXPECT_EQ(page.detail, (EventDetail{.teachers = {"Loïc D'ARC", "Zoé"},
                                        .teacher_ids = {"7", ""},
                                        .location = "KE-1",
                                        .room_id = "123",
                                        .description = "08:30 - 10:00",
                                        .start = "08:30:00",
                                        .end = "10:00:00",
                                        .learners = {"A", "A"}}));
}

TEST(DetailPage, LearnersWithoutLinksAreLines) {
    // The \n here is a script escape, which becomes a line break only once the fragment is
    // unescaped.
    EXPECT_THAT(detail_in(R"(<td>Apprenant<td> A B\n \nC )").learners, ElementsAre("A B", "C"));
    EXPECT_THAT(detail_in("<td>Apprenant").learners, IsEmpty());
}

TEST(DetailPage, ATimeIsTheFiveCharactersThatEndItsCell) {
    // " 8:30" is no time, and without a start there is no description, though the end is still
    // read. Of several starts the last readable one wins, and the bare "Début" does not erase it.
    const std::tuple<std::string, std::string_view, std::string_view> cases[] = {
        {"<td>Debut : 08:30", "Debut: 08:30", ""},
        {"<td>Début : 8:30<td>Fin : 10:00", "", "10:00:00"},
        {"<td>Début : 08:30 h<td>Formateur, Fin : 10:00", "", ""},
        {"<td>Début : 07:00<td>Début : 08:30<td>Début<td>Fin 09:00", "08:30 - 09:00", "09:00:00"}};
    for (const auto& [cells, description, end] : cases) {
        EXPECT_EQ(detail_in(cells).description, description) << cells;
        EXPECT_EQ(detail_in(cells).end, end) << cells;
    }
}

TEST(DetailPage, WithoutAReadableFragmentNothingIsFound) {
    // The call is absent, its string is never closed, or the tables are nested 200 deep.
    for (const std::string& page : {std::string("Erreur"), std::string("parent.MajDet('<td>Début : 08:30"),
                                    "parent.MajDet('" + repeated("<table><tr><td>Début : 08:30", 200) + "');"}) {
        EXPECT_FALSE(parse_event_detail(page).found) << page.substr(0, 40);
    }
}

}  // namespace
}  // namespace kova::agenda
