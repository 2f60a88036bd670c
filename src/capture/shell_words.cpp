/*
 * Reads the text once, character by character, building the current word and pushing it when a
 * blank or the end of the text closes it; each quoted span is consumed in one step by moving `i`
 * to its closing quote.
 */
#include "capture/shell_words.h"

namespace lumivera {

bool split_shell_words(std::string_view text, std::vector<std::string>& words, std::string& error)
{
    words.clear();
    std::string word;
    // A separate flag instead of `word.empty()`, so that quotes alone still make a word: `a ''`
    // gives {"a", ""}.
    bool in_word = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c == '\\') {
            // A backslash at the very end is dropped, but it still starts a word.
            if (i + 1 < text.size()) word += text[++i];
        } else if (c == '\'') {
            const size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) {
                error = "a single quote is not closed";
                return false;
            }
            word.append(text.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                // Inside double quotes, a backslash is dropped only before ", \, $ or `; before
                // any other character both are kept, so "a\b" gives a\b.
                if (text[j] == '\\' && j + 1 < text.size() &&
                    std::string_view("\"\\$`").find(text[j + 1]) != std::string_view::npos)
                    ++j;
                word += text[j];
            }
            if (j >= text.size()) {
                error = "a double quote is not closed";
                return false;
            }
            i = j;
        } else {
            word += c;
        }
    }
    if (in_word) words.push_back(std::move(word));
    return true;
}

}  // namespace lumivera
