/*
 * Decrypts a content file in memory and passes the plaintext to a note generator, whose notes or
 * error message go on to the caller's callbacks. The two overloads choose the decryption key and
 * then share Generate; an exception from decryption leaves before a callback can run.
 */
#include "content/NoteGeneration.hpp"

#include "content/ContentNoteGenerator.hpp"
#include "content/CryptoHelper.hpp"

namespace Kelmora::Data {
namespace {

void Generate(std::span<const uint8_t> plaintext, Difficulty difficulty,
              const NoteGeneration::NotesCallback& onNotes, const NoteGeneration::ErrorCallback& onError) {
    ContentNoteGenerator generator;
    generator.GenerateNotes(
        plaintext, difficulty, [](float, const NoteList&) {},
        [&](const NoteList& notes) {
            // Calling an empty std::function throws std::bad_function_call, so without this test a
            // caller that passes no callback would get an exception instead of a dropped result.
            if (onNotes) onNotes(notes);
        },
        [&](const std::string& message) {
            if (onError) onError(message);
        });
}

}  // namespace

void NoteGeneration::LoadFileContent(std::span<const uint8_t> data, Difficulty difficulty,
                                     const NotesCallback& callbackNoteData, const ErrorCallback& errorLog) {
    const auto plaintext = Kelmora::Content::CryptoHelper::DeCryptContentFile(data);
    Generate(plaintext, difficulty, callbackNoteData, errorLog);
}

void NoteGeneration::LoadFileContent(std::span<const uint8_t> data, Difficulty difficulty,
                                     const Kelmora::Content::ContentKey& key,
                                     const NotesCallback& callbackNoteData, const ErrorCallback& errorLog) {
    const auto plaintext = Kelmora::Content::CryptoHelper::DeCryptContentFile(data, key);
    Generate(plaintext, difficulty, callbackNoteData, errorLog);
}

}  // namespace Kelmora::Data
