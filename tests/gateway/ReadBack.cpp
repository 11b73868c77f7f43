// SPDX-License-Identifier: MIT
#include "gateway/ReadBack.h"

#include "gateway/Internal.h"

#include <gmime/gmime.h>

// Parses the bytes with GMime and copies what the tests compare into Qt strings, so no GMime
// object outlives the call. Bytes that give no message return a Read with empty fields. A From
// mailbox and a single text part are preconditions, since both are cast without a check.
Read readBack(const QByteArray &bytes)
{
    parcelo::gateway::InitMime();
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *m = g_mime_parser_construct_message(parser, nullptr);
    Read r;
    if (m) {
        r.subject = QString::fromUtf8(g_mime_message_get_subject(m));
        InternetAddress *a = internet_address_list_get_address(g_mime_message_get_from(m), 0);
        r.from = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
        r.fromName = QString::fromUtf8(internet_address_get_name(a));
        r.messageId = QString::fromUtf8(g_mime_message_get_message_id(m));
        GMimeObject *part = g_mime_message_get_mime_part(m);
        char *ct = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(part));
        r.contentType = QString::fromUtf8(ct) +
                        "; charset=" + QString::fromUtf8(g_mime_object_get_content_type_parameter(part, "charset"));
        // The type string and the text below are allocated for the caller and freed with g_free().
        // The other strings still belong to the message, so they are copied before it is released.
        g_free(ct);
        r.encoding =
            QString::fromUtf8(g_mime_content_encoding_to_string(g_mime_part_get_content_encoding(GMIME_PART(part))));
        char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        r.text = QString::fromUtf8(text);
        g_free(text);
        g_object_unref(m);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return r;
}
