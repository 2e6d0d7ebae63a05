/*
 * Converts addresses with `inet_pton` and `inet_ntop`, and tests membership of a network by
 * comparing leading bits. The bit count doubles as the family: it picks the conversion, bounds the
 * prefix length and keeps IPv4 and IPv6 apart. An IPv4 address fills the first four bytes, and the
 * rest stay zero.
 */
#include "platform/ip_address.hpp"

#include <algorithm>

#include <arpa/inet.h>

#include "platform/text.hpp"

namespace kova {
namespace {

constexpr unsigned ipv4_bits = 32;
constexpr unsigned ipv6_bits = 128;

int family_of(unsigned bit_count) {
    return bit_count == ipv4_bits ? AF_INET : AF_INET6;
}

}  // namespace

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
    // `c_str()` would hide whatever follows a null character from `inet_pton`.
    if (text.contains('\0')) return std::nullopt;
    IpAddress address;
    address.bit_count_ = text.contains(':') ? ipv6_bits : ipv4_bits;
    if (inet_pton(family_of(address.bit_count_), std::string(text).c_str(), address.bytes_.data()) != 1) {
        return std::nullopt;
    }
    return address;
}

std::string IpAddress::text() const {
    std::array<char, INET6_ADDRSTRLEN> buffer{};
    inet_ntop(family_of(bit_count_), bytes_.data(), buffer.data(), buffer.size());
    return buffer.data();
}

std::optional<IpNetwork> IpNetwork::parse(std::string_view text) {
    const auto halves = text::split_once(text, "/");
    const auto base = IpAddress::parse(halves ? halves->before : text);
    if (!base) return std::nullopt;
    if (!halves) return IpNetwork(*base, base->bit_count_);

    const auto prefix_length = text::is_digits(halves->after) ? text::parse<unsigned>(halves->after) : std::nullopt;
    if (!prefix_length || *prefix_length > base->bit_count_) return std::nullopt;
    return IpNetwork(*base, *prefix_length);
}

bool IpNetwork::contains(const IpAddress& address) const {
    if (address.bit_count_ != base_.bit_count_) return false;
    const unsigned whole_bytes = prefix_length_ / 8;
    const unsigned spare_bits = prefix_length_ % 8;
    if (!std::equal(base_.bytes_.begin(), base_.bytes_.begin() + whole_bytes, address.bytes_.begin())) return false;
    return spare_bits == 0 || (base_.bytes_[whole_bytes] ^ address.bytes_[whole_bytes]) >> (8 - spare_bits) == 0;
}

}  // namespace kova
