#include "dns_message.h"

#include "dns_sections.h"
#include "system_error_text.h"
#include "txt_presentation.h"

#include <cerrno>
#include <cstdlib>
#include <ldns/ldns.h>
#include <memory>
#include <new>
#include <sys/random.h>

namespace brevanelib {

namespace {

struct PacketDeleter {
    void operator()(ldns_pkt *packet) const { ldns_pkt_free(packet); }
};
using Packet = std::unique_ptr<ldns_pkt, PacketDeleter>;

constexpr char kStatusQueryName[] = "status.trayicon.";

// ldns fails while building the constant query only when memory runs out.
template <typename T> T *orOutOfMemory(T *pointer) {
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}

std::vector<std::string> characterStrings(const ldns_rr *record) {
    std::vector<std::string> strings;
    for (std::size_t i = 0; i < ldns_rr_rd_count(record); ++i) {
        const ldns_rdf *field = ldns_rr_rdf(record, i);
        const std::uint8_t *data = ldns_rdf_data(field);
        const std::size_t size = ldns_rdf_size(field);
        // A character-string is a length byte followed by that many bytes.
        if (ldns_rdf_get_type(field) != LDNS_RDF_TYPE_STR || size == 0 ||
            static_cast<std::size_t>(data[0]) + 1 != size) {
            continue;
        }
        strings.push_back(presentationForm({data + 1, size - 1}));
    }
    return strings;
}

// Reads the records again one by one as ldns reads them, from where the
// walk found the first; fails unless ldns ends each where its data length
// says.
common::Result<void> checkFraming(std::span<const std::uint8_t> datagram, const RecordWalk &walk) {
    std::size_t position = walk.recordsBegin;
    for (const std::size_t end : walk.recordEnds) {
        ldns_rr *raw = nullptr;
        const ldns_status status =
            ldns_wire2rr(&raw, datagram.data(), datagram.size(), &position, LDNS_SECTION_ANSWER);
        ldns_rr_free(raw);
        if (status != LDNS_STATUS_OK) {
            return common::Failure{ldns_get_errorstr_by_id(status)};
        }
        if (position != end) {
            return common::Failure{"a record's data disagrees with its data length"};
        }
    }
    return {};
}

} // namespace

common::Result<std::uint16_t> drawMessageId() {
    std::uint16_t id = 0;
    for (;;) {
        const ssize_t count = ::getrandom(&id, sizeof id, 0);
        if (count == static_cast<ssize_t>(sizeof id)) {
            return id;
        }
        if (count < 0 && errno != EINTR) {
            return common::Failure{
                "cannot draw a message identifier from the secure random source: " +
                systemErrorText(errno)};
        }
    }
}

std::vector<std::uint8_t> buildStatusQuery(std::uint16_t id) {
    Packet packet(orOutOfMemory(ldns_pkt_new()));
    ldns_rr *question = orOutOfMemory(ldns_rr_new());
    if (!ldns_pkt_push_rr(packet.get(), LDNS_SECTION_QUESTION, question)) {
        ldns_rr_free(question);
        throw std::bad_alloc();
    }
    ldns_rr_set_question(question, true);
    ldns_rr_set_owner(question, orOutOfMemory(ldns_dname_new_frm_str(kStatusQueryName)));
    ldns_rr_set_type(question, LDNS_RR_TYPE_TXT);
    ldns_rr_set_class(question, LDNS_RR_CLASS_IN);
    ldns_pkt_set_id(packet.get(), id);
    ldns_pkt_set_rd(packet.get(), true);

    std::uint8_t *wire = nullptr;
    std::size_t size = 0;
    if (ldns_pkt2wire(&wire, packet.get(), &size) != LDNS_STATUS_OK) {
        throw std::bad_alloc();
    }
    std::vector<std::uint8_t> query(wire, wire + size);
    std::free(wire);
    return query;
}

common::Result<ParsedReply> parseReply(std::span<const std::uint8_t> datagram,
                                       std::uint16_t queryId) {
    if (datagram.size() < kDnsHeaderBytes) {
        return common::Failure{"is shorter than a DNS header (" + std::to_string(datagram.size()) +
                               " bytes)"};
    }
    ldns_pkt *raw = nullptr;
    const ldns_status status = ldns_wire2pkt(&raw, datagram.data(), datagram.size());
    Packet packet(raw);
    if (status != LDNS_STATUS_OK) {
        return common::Failure{std::string("does not parse: ") + ldns_get_errorstr_by_id(status)};
    }
    // ldns reads a record's data field by field, so it may end a record
    // elsewhere than its data length says; the walk goes by the length. A
    // message has one reading, or it does not parse: else what ldns takes as
    // the next record may lie inside another one.
    const RecordWalk walk = walkRecords(datagram);
    if (!walk.complete) {
        return common::Failure{"does not parse: its records run past its end"};
    }
    if (const common::Result<void> framed = checkFraming(datagram, walk); !framed) {
        return common::Failure{"does not parse: " + framed.failure().description};
    }
    // A signature stands as the last additional record. Read from the wire:
    // ldns moves a TSIG record out of the additional section wherever it is.
    if (walk.lastAdditionalType == LDNS_RR_TYPE_TSIG) {
        return common::Failure{"carries a transaction signature, but no key is set up to check it"};
    }
    if (ldns_pkt_id(packet.get()) != queryId) {
        return ParsedReply{ReplyVerdict::OtherIdentifier, {}};
    }

    ParsedReply reply{ReplyVerdict::Accepted, {}};
    const ldns_rr_list *answers = ldns_pkt_answer(packet.get());
    reply.answer.recordCount = ldns_rr_list_rr_count(answers);
    for (std::size_t i = 0; i < reply.answer.recordCount; ++i) {
        const ldns_rr *record = ldns_rr_list_rr(answers, i);
        if (ldns_rr_get_type(record) == LDNS_RR_TYPE_TXT) {
            reply.answer.txtRecords.push_back(characterStrings(record));
        }
    }
    return reply;
}

} // namespace brevanelib
