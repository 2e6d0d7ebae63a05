#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova {

/// An IPv4 or IPv6 address. One that maps IPv4 into IPv6 counts as IPv6.
class IpAddress {
public:
    /// Takes no port, brackets, zone or white space.
    [[nodiscard]] static std::optional<IpAddress> parse(std::string_view text);

    /// The canonical form: dotted decimal, or compressed lower-case IPv6.
    [[nodiscard]] std::string text() const;

    bool operator==(const IpAddress&) const = default;

private:
    friend class IpNetwork;

    IpAddress() = default;

    std::array<std::uint8_t, 16> bytes_{};
    unsigned bit_count_ = 0;
};

/// The addresses of one family that begin with the same bits.
class IpNetwork {
public:
    /// Reads "10.0.0.0/8", or a bare address as the network of that one address. Host bits may be set.
    [[nodiscard]] static std::optional<IpNetwork> parse(std::string_view text);

    [[nodiscard]] bool contains(const IpAddress& address) const;

private:
    IpNetwork(IpAddress base, unsigned prefix_length) : base_(base), prefix_length_(prefix_length) {}

    IpAddress base_;
    unsigned prefix_length_;
};

}  // namespace kova
