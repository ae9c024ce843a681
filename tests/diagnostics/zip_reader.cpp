/*
 * Opens a zip with libzip's consistency check, then reads each entry's external attributes and
 * full uncompressed data into a ZipEntry keyed by its stored name. Failing to open the archive,
 * open an entry or read one throws std::runtime_error after discarding the archive, so callers
 * never get a partial map.
 */
#include "zip_reader.h"

#include <zip.h>

#include <stdexcept>

std::map<std::string, ZipEntry> readZip(const std::string &path) {
    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot open archive " + path);
    }
    std::map<std::string, ZipEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        ZipEntry entry;
        zip_file_get_external_attributes(archive, index, 0, &entry.system, &entry.attributes);
        zip_file_t *file = zip_fopen_index(archive, index, 0);
        if (file == nullptr) {
            zip_discard(archive);
            throw std::runtime_error("cannot read entry of " + path);
        }
        char buffer[65536];
        zip_int64_t got;
        while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
            entry.data.append(buffer, static_cast<std::size_t>(got));
        }
        zip_fclose(file);
        // A negative read also ends the loop, so the result is checked only after the entry is
        // closed.
        if (got < 0) {
            zip_discard(archive);
            throw std::runtime_error("cannot read entry of " + path);
        }
        // ZIP_FL_ENC_RAW returns the name bytes as stored, without conversion, so test names
        // compare byte for byte.
        entries[zip_get_name(archive, index, ZIP_FL_ENC_RAW)] = std::move(entry);
    }
    zip_discard(archive);
    return entries;
}
