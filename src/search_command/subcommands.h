// The commands of pisarel-search, each given the command line from its own name on (argv[0]
// is "pisarel-search", "index" or "query"); each returns the program's exit status.
#pragma once

// pisarel-search [OPTIONS] PATTERN [PATH...]: the scan of files for a pattern.
int run_scan(int argc, char** argv);

// pisarel-search index ARCHIVE --db DB: the index of an archive.
int run_index(int argc, char** argv);

// pisarel-search query --db DB QUERY: the ranked files of an index.
int run_query(int argc, char** argv);
