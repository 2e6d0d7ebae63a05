#include "routes/emargement.hpp"

#include <algorithm>
#include <optional>

#include "core/catalogue/unit_codes.hpp"
#include "core/emargement/download_name.hpp"
#include "core/emargement/pairings.hpp"
#include "core/emargement/sheet_files.hpp"
#include "core/emargement/title_match.hpp"
#include "core/emargement/week_rows.hpp"
#include "core/emargement/weeks.hpp"
#include "core/emargement/workbook.hpp"
#include "modules/agenda/backfill.hpp"
#include "modules/agenda/week.hpp"
#include "modules/agenda/year_scan.hpp"
#include "modules/emargement/pairing_store.hpp"
#include "modules/emargement/pdf_engine.hpp"
#include "modules/emargement/sheet_lookup.hpp"
#include "modules/emargement/student_sheet.hpp"
#include "modules/emargement/week_sheet.hpp"
#include "modules/emargement/year_events.hpp"
#include "modules/signature/signing.hpp"
#include "modules/signature/stored_captures.hpp"
#include "platform/text.hpp"
#include "platform/time.hpp"
#include "records/requests.hpp"
#include "routes/emargement/signing.hpp"
#include "routes/page.hpp"
#include "routes/portal_failure.hpp"

namespace kova::routes {
namespace {

using namespace emargement;

constexpr log::Target logger{"kova::routes::emargement"};

constexpr Page attendance{.file = "emargement/page.html",
                          .path = "/emargement",
                          .title = "Émargement",
                          .theme_color = teal_theme,
                          .logger = logger,
                          .render_failure = "emargement template render failed"};

// Whether the student can ask for signed sheets now, for those who may sign.
struct SignatureState {
    bool stored = false;
    std::optional<std::uint64_t> count;
    /// The earliest expiry of the stored captures, in Unix seconds.
    std::optional<std::int64_t> expires_at;
    /// No capture is left because this read dropped the last ones.
    std::optional<bool> expired;
};
KOVA_SORTED_RECORD(SignatureState, stored, count | left_out_when_empty, expires_at | left_out_when_empty,
                   expired | left_out_when_empty);

// Sorted at every level, the sheet included, though the stored sheet keeps its own order.
struct WeeksAnswer {
    std::vector<WeekCoverage> weeks;
    std::optional<SheetLookup> sheet;
    bool scanning = false;
    std::uint64_t undated = 0;
    std::vector<VoteTally> ue_gaps;
    std::optional<SheetStatus> composed;
    std::optional<SignatureState> signature;
};
KOVA_SORTED_RECORD(WeeksAnswer, weeks, sheet, scanning, undated, ue_gaps | left_out_when_empty,
                   composed | left_out_when_empty, signature | left_out_when_empty);

struct GapsAnswer {
    std::vector<VoteTally> ue_gaps;
};
KOVA_RECORD(GapsAnswer, ue_gaps);

// The portal's timetable is read in the background; these pages only ever wait for the cache.
void start_background_reading(const AppState& app, const SignedInUser& user, const agenda::Events& year) {
    if (year.empty()) {
        agenda::start_year_scan(app, user);
        return;
    }
    const auto without_teacher = std::ranges::count_if(year, [](const AgendaEvent& e) { return e.teachers.empty(); });
    if (3 * static_cast<std::size_t>(without_teacher) > year.size()) agenda::start_backfill(app, user.session);
}

std::string current_week_key(const AppState& app) {
    const auto week = week_of(date_key(app.clock.local_today()));
    return week ? week->key : "99999999";
}

std::vector<VoteTally> gaps_of(const agenda::Events& year, std::span<const SheetUe> units,
                               const TitlePairings& pairings) {
    const auto first_week = events_week(year);
    return match_sheet_ues(year, units, pairings.own, pairings.shared,
                           first_week ? std::optional<std::string_view>(*first_week) : std::nullopt);
}

struct SheetKey {
    SheetWeek week;
    bool pdf = false;
};

// "20250310", "20250310.xlsx" or "20250310.pdf": any day of the week.
std::optional<SheetKey> read_sheet_key(std::string_view key) {
    bool pdf = false;
    if (const auto day = text::strip_suffix(key, ".pdf")) {
        key = *day;
        pdf = true;
    } else if (const auto day = text::strip_suffix(key, ".xlsx")) {
        key = *day;
    }
    auto week = week_of(key);
    if (!week) return std::nullopt;
    return SheetKey{std::move(*week), pdf};
}

void log_lengthened(const FilledWorkbook& filled, std::uint32_t week) {
    if (filled.rows_added != 0)
        logger.info("emargement: table lengthened past the template's rows",
                    {{"grown", filled.rows_added}, {"week", week}});
    if (filled.ue_rows_left_out != 0) {
        logger.info("emargement: UE block full, added codes left out of it",
                    {{"dropped", filled.ue_rows_left_out}, {"week", week}});
    }
}

Response sheet_answer(const StudentSheet& sheet, std::uint32_t week, bool pdf, std::string bytes) {
    return attachment_answer(pdf ? "application/pdf" : workbook_content_type,
                             sheet_file_name(sheet.header.last_name, week, sheet.composed, pdf), std::move(bytes));
}

SignatureState signature_state(const AppState& app, std::string_view user_id) {
    const auto book = signature::read_stored_captures(app, user_id);
    if (book.captures.empty()) return {.expired = book.expired > 0};
    const auto earliest = std::ranges::min(book.captures, {}, &StoredCapture::expires_at).expires_at;
    return {.stored = true, .count = book.captures.size(), .expires_at = earliest};
}

Response refusal_answer(const SheetRefusal& refusal) {
    return text_answer(refusal.status, refusal.message);
}

}  // namespace

Response emargement_weeks(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const UserSession& session = *user->session;
    const agenda::Events year = emargement_week_events(app, session);
    start_background_reading(app, *user, year);

    WeeksAnswer answer;
    if (auto lookup = cached_sheet_lookup(app, session)) answer.sheet = std::move(*lookup);
    const StudentSheet* sheet = answer.sheet ? std::get_if<StudentSheet>(&*answer.sheet) : nullptr;
    const auto matching = sheet_matching(app, session.user_id, sheet);

    answer.weeks = week_rows(year, matching.units, matching.titles, current_week_key(app));
    answer.scanning = year.empty();
    answer.undated = std::ranges::count_if(year, [](const AgendaEvent& e) { return !week_of(e.date); });
    answer.ue_gaps = gaps_of(year, matching.units, matching.answers);
    if (answer.sheet && sheet == nullptr)
        answer.composed = sheet_status_from_lookup(composed_student_sheet(app, session));
    if (signature::is_signature_user(app, session.user_id)) answer.signature = signature_state(app, session.user_id);
    return json_answer(answer);
}

Response emargement_ue_pairing(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const UserSession& session = *user->session;
    const auto body = request.read_body();
    if (!body) return body.error();
    const auto answer = json::read<Answer>(*body);
    if (!answer) return text_answer(Status::bad_request, "réponse illisible");
    if (!normalize_title(answer->title)) return text_answer(Status::bad_request, "intitulé vide");
    const auto sheet = student_sheet(app, session);
    if (!sheet) return refusal_answer(sheet.error());

    const std::string_view code = text::trim(answer->code);
    if (!code.empty() && answer->typed && !catalogue::parse_ue_code(code)) {
        return text_answer(Status::unprocessable_entity,
                           "un code UE s'écrit avec des lettres, des chiffres, un tiret ou un souligné, 32 caractères "
                           "au plus");
    }
    if (!code.empty() && !answer->typed && !resolve_pairing_code({"x", std::string(code), false}, sheet->ue))
        return text_answer(Status::unprocessable_entity, "ce code n'est pas sur ta fiche");

    const auto own = record_answer(app, session.user_id, *sheet, *answer);
    if (!own) {
        switch (own.error()) {
            case PairingRefusal::too_many_changes:
                return text_answer(Status::too_many_requests, "trop de modifications d'affilée");
            case PairingRefusal::too_many_titles:
                return text_answer(Status::conflict, "trop d'intitulés appariés : détache-en un avant d'en ajouter");
            case PairingRefusal::unavailable:
                return store_outage_answer("Tes appariements sont momentanément illisibles, réessaie dans un instant.");
        }
    }
    const agenda::Events year = emargement_week_events(app, session);
    const TitlePairings pairings{.own = *own, .shared = shared_ue_record(app, shared_ue_key(*sheet))};
    return json_answer(GapsAnswer{gaps_of(year, sheet->ue, pairings)});
}

Response emargement_sheet(const AppState& app, Request& request) {
    const auto query = read_query<SheetDownloadQuery>(request);
    if (!query) return query.error();
    auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const auto key = read_sheet_key(request.parameter("key"));
    if (!key) return text_answer(Status::bad_request, "semaine invalide");
    const auto sheet = student_sheet(app, *user->session);
    if (!sheet) return refusal_answer(sheet.error());
    const auto rows = week_sheet_rows(app, *user, key->week.key, &*sheet);
    if (!rows) return portal_failure(app, *user, rows.error());

    std::optional<signature::SignedWeek> signatures;
    // Only "?signer=1" asks for a signed sheet; anything else gives one to sign by hand.
    if (query->signer == "1") {
        auto signed_week = signature::sign_week(app, user->session->user_id, key->week.key, rows->slots.size());
        if (!signed_week) return sign_error_answer(signed_week.error());
        signatures = std::move(*signed_week);
    }
    std::vector<SheetUeRow> units;
    for (const SheetUe& unit : ue_block_rows(sheet->ue, rows->events, rows->pairings))
        units.push_back({unit.label, unit.code});
    const auto& slots = rows->slots;
    const auto filled =
        write_sheet_xlsx({.sheet = *sheet,
                          .ue_rows = units,
                          .monday = key->week.monday,
                          .friday = key->week.friday,
                          .slots = slots,
                          .signatures = signatures ? std::span(signatures->images) : std::span<const SignatureImage>(),
                          .week = key->week.week,
                          .total_minutes = slot_rows_total(slots).minutes});
    if (!filled) {
        logger.error("emargement: filling the workbook failed", {{"error", filled.error().message()}});
        return text_answer(Status::internal_server_error, "génération impossible");
    }
    log_lengthened(*filled, key->week.week);
    if (!key->pdf) return sheet_answer(*sheet, key->week.week, false, filled->bytes);

    auto pdf = convert_to_pdf(app, filled->bytes);
    if (!pdf) {
        logger.warn("emargement: conversion en PDF impossible",
                    {{"error", pdf_engine_error_message(pdf.error())}, {"week", key->week.week}});
        return text_answer(Status::service_unavailable,
                           "La conversion en PDF n'est pas disponible pour le moment. "
                           "Le classeur, lui, reste téléchargeable.");
    }
    return sheet_answer(*sheet, key->week.week, true, std::move(*pdf));
}

Response emargement_page(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return redirect("/");
    // Only those who may sign get the signing script at all.
    return framed_page(app, request, attendance, *user,
                       {{"signer", signature::is_signature_user(app, user->session->user_id)}});
}

}  // namespace kova::routes
