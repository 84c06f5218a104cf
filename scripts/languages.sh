# The built-in languages: code, name (the model is analysis/NAME.model),
# the package of its running text (man pages; for English, the dictionary),
# the package of its word list and the list's path.
languages=(
    "en english dict-gcide wamerican /usr/share/dict/american-english"
    "de german manpages-de wngerman /usr/share/dict/ngerman"
    "fr french manpages-fr wfrench /usr/share/dict/french"
    "es spanish manpages-es wspanish /usr/share/dict/spanish"
    "it italian manpages-it witalian /usr/share/dict/italian"
    "pt portuguese manpages-pt-br wbrazilian /usr/share/dict/brazilian"
    "nl dutch manpages-nl wdutch /usr/share/dict/dutch"
    "pl polish manpages-pl wpolish /usr/share/dict/polish"
    "sv swedish manpages-sv wswedish /usr/share/dict/swedish"
)
gcide=/usr/share/dictd/gcide.dict.dz
# The English word list, which also tells the English lines of translated
# man pages.
english_words=/usr/share/dict/american-english

# Every package the languages need.
language_packages() {
    local entry fields
    for entry in "${languages[@]}"; do
        read -ra fields <<<"$entry"
        echo "${fields[2]} ${fields[3]}"
    done
}

# Whether a language's sources are installed: says what is missing on
# standard error otherwise.
language_sources_present() {
    local text=$1 list=$2 path=$3
    if [[ $text == dict-gcide ]]; then
        [[ -r $gcide ]] || { echo "$gcide is missing (Debian's dict-gcide)" >&2; return 1; }
    elif ! dpkg-query -W -f='${Status}' "$text" 2>/dev/null | grep -q 'ok installed'; then
        echo "the man pages of $text are missing (Debian's $text)" >&2
        return 1
    fi
    [[ -r $path ]] || { echo "$path is missing (Debian's $list)" >&2; return 1; }
}
