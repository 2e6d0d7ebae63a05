// What the program is told at start: the environment's settings, one "NAME=value" a line, and kova.toml, whose key
// the first line names; the credential store's keys, as the store hands them back.
#include "state/settings.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "keyring.hpp"
#include "platform/log.hpp"
#include "platform/redis.hpp"
#include "platform/text.hpp"
#include "secret_store.hpp"
#include "settings_file.hpp"
#include "state/config.hpp"
#include "state/school.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace kova::fuzz {
namespace {

// Hands back the input as every stored secret, and forgets what is written.
class GivenStore final : public shell::SecretStore {
public:
    explicit GivenStore(std::string_view secret) : secret_(secret) {}

    std::expected<std::string, shell::SecretFailure> read(std::string_view /*entry*/) const override {
        return std::string(secret_);
    }
    bool write(std::string_view /*entry*/, std::string_view /*secret*/) const override { return true; }

private:
    std::string_view secret_;
};

Settings environment_of(std::string_view input) {
    std::map<std::string, std::string, std::less<>> values;
    for (const std::string_view line : text::lines(input)) {
        if (const auto pair = text::split_once(line, "=")) values.emplace(pair->before, pair->after);
    }
    return settings_from(std::move(values));
}

}  // namespace
}  // namespace kova::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    // What the settings say of unusable values would drown what libFuzzer prints.
    static const auto quiet = log::redirect({.lowest = log::Level::error, .sink = [](std::string_view) {}});
    const std::string_view input = fuzz::as_text(data, size);
    const Settings environment = fuzz::environment_of(input);
    std::ignore = Config::from_env(environment);
    std::ignore = School::from_env(environment);
    std::ignore = redis::Address::parse(input);

    const auto [key, file] = fuzz::two_texts(input);
    std::ignore = shell::settings_value(file, std::nullopt, key);
    std::ignore = shell::settings_value(file, " ", "sheet_engine_url");

    const fuzz::GivenStore store(input);
    std::ignore = shell::keyring_secret(store, shell::signature_key_entry);
    std::ignore = shell::signature_settings(store);
    return 0;
}
