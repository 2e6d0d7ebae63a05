/*
 * Copies the first text so the second can follow it, then hashes once.
 */
#include "records/pairing.hpp"

#include "platform/crypto.hpp"

namespace kova {

std::string pair_digest(std::string_view first, std::string_view second) {
    return crypto::to_hex(crypto::sha256(std::string(first).append(second)));
}

}  // namespace kova
