// Names of the generated fixtures (scripts/fixtures writes them into build/fixtures; `make fixtures`).
// Tests refer to a fixture by these constants and open it with `fixturePath` from ./files.js.

/** Every flat type DuckDB writes, one column each, a null every 7th row; uncompressed, one row group of 3,000 rows; PLAIN throughout except the enum column, which DuckDB always dictionary-encodes (and writes as plain UTF8 text). */
export const typesPlain = 'types-plain.parquet'
/** The same columns and rows as `typesPlain`, Snappy-compressed, with DuckDB's own dictionary choices. */
export const typesSnappy = 'types-snappy.parquet'
/** Low-cardinality strings, ints, bigints and doubles with nulls: dictionary pages and PLAIN_DICTIONARY data pages. */
export const dictionary = 'dictionary.parquet'
/** 10,000 rows in 5 row groups of 2,048 rows (the last 1,808): id, label, half. */
export const rowGroups = 'row-groups.parquet'
/** Three OPTIONAL columns whose 1,000 values are all null. */
export const allNulls = 'all-nulls.parquet'
/** A schema of two columns and no rows. */
export const empty = 'empty.parquet'
/** GZIP-compressed chunks, which the reader refuses by codec name. */
export const codecGzip = 'codec-gzip.parquet'
/** ZSTD-compressed chunks, which the reader refuses by codec name. */
export const codecZstd = 'codec-zstd.parquet'

/** Lists (of ints, strings, lists, structs), structs (flat, nested, holding a list and a map) and maps (of ints, of lists); rows cycle through full, null, empty and null-inside values; 5,000 rows in 3 row groups. */
export const nested = 'nested.parquet'
/** REQUIRED columns at every level (list of required strings, struct with a required field, required map, list of required structs) beside optional ones; PLAIN DATA_PAGE (v1) pages of about 256 bytes, so lists continue across pages. */
export const nestedRequired = 'nested-required.parquet'
/** The same rows as `nestedRequired` in DATA_PAGE_V2 pages, Snappy. */
export const nestedPagesV2 = 'nested-pages-v2.parquet'

/** 5,000 rows in 2 row groups with pages of about 1 KiB (dozens per chunk): REQUIRED id and flag, OPTIONAL big, label and ratio; data page v1, PLAIN, uncompressed. */
export const pagesPlainV1 = 'pages-plain-v1.parquet'
/** The same rows with dictionary pages and RLE_DICTIONARY data pages (v1), Snappy. */
export const pagesDictionaryV1 = 'pages-dictionary-v1.parquet'
/** The same rows as DATA_PAGE_V2 pages, PLAIN, Snappy (values sections compressed, levels not). */
export const pagesPlainV2 = 'pages-plain-v2.parquet'
/** The same rows as dictionary pages and DATA_PAGE_V2 RLE_DICTIONARY pages, uncompressed. */
export const pagesDictionaryV2 = 'pages-dictionary-v2.parquet'
/** DATA_PAGE_V2: DELTA_BINARY_PACKED int32/int64 (with wrapping deltas between the extremes), DELTA_LENGTH_BYTE_ARRAY and DELTA_BYTE_ARRAY strings, nulls, several pages. */
export const deltaV2 = 'delta-v2.parquet'
/** The same columns in DATA_PAGE (v1) pages, with DELTA_LENGTH_BYTE_ARRAY where `deltaV2` has DELTA_BYTE_ARRAY. */
export const deltaV1 = 'delta-v1.parquet'
/** DELTA_BYTE_ARRAY inside DATA_PAGE (v1) pages, an encoding the reader refuses there. */
export const deltaByteArrayV1 = 'delta-byte-array-v1.parquet'
/** Chunks that begin with a dictionary page and RLE_DICTIONARY pages, then fall back to PLAIN pages once the small dictionary limit is reached (unique strings with nulls, unique int64). */
export const dictionaryFallback = 'dictionary-fallback.parquet'
/** RLE-encoded booleans in DATA_PAGE (v1) pages: a REQUIRED column of 100-row runs (1,500 true) and an OPTIONAL alternating one (900 true, 300 null). */
export const booleanRleV1 = 'boolean-rle-v1.parquet'
/** The same booleans RLE-encoded in DATA_PAGE_V2 pages. */
export const booleanRleV2 = 'boolean-rle-v2.parquet'
/** BYTE_STREAM_SPLIT FLOAT and DOUBLE columns, optional (with NaN and -0) and required, Snappy. */
export const byteStreamSplit = 'byte-stream-split.parquet'
/** BYTE_STREAM_SPLIT of INT32, INT64 and FLOAT16 (FIXED_LEN_BYTE_ARRAY of 2), which DuckDB cannot read back. */
export const byteStreamSplitIntegers = 'byte-stream-split-integers.parquet'

/** Types DuckDB does not write: INTEGER logical types of each width and sign, FLOAT16 (zeros, subnormals, infinities, NaN), TIME millis, UTC timestamps in millis and nanos, decimals on INT32, INT64 and FIXED_LEN_BYTE_ARRAY, fixed-size binary. */
export const arrowTypes = 'arrow-types.parquet'

/** DuckDB's format-version-2 writer over 3 row groups: DELTA_BINARY_PACKED ints, DELTA_LENGTH_BYTE_ARRAY unique strings, RLE_DICTIONARY strings, BYTE_STREAM_SPLIT doubles and floats, PLAIN booleans, all in DATA_PAGE (v1) pages. */
export const encodingsV2Duckdb = 'encodings-v2-duckdb.parquet'

/** 500 columns (int, bigint, double, string, boolean in turn) over 1,000 rows in one row group. */
export const wide500 = 'wide-500.parquet'
/** 64 columns × 100 row groups: a footer of about 600 KiB, more than the first 512 KiB read. */
export const metadataLarge = 'metadata-large.parquet'
/** 200 columns × 250 row groups: a footer of about 4.7 MiB. */
export const metadataHuge = 'metadata-huge.parquet'
/** A tiny table whose footer holds a 700,000-byte key/value entry ("padding"). */
export const metadataLargeKeyValue = 'metadata-large-key-value.parquet'

/** GeoParquet "geo" metadata over BLOB columns without a logical type: geom (crs id), geog (crs ids, spherical edges) and planar (null crs) are named as WKB; native (another encoding), struct.inner and shapes (a list) must stay unmarked. */
export const geoColumns = 'geo-columns.parquet'

/** VARIANT columns shredded by DuckDB's inference: objects, numbers, strings, arrays, booleans, dates and nulls in one column, plain numbers in another. */
export const variantShredded = 'variant-shredded.parquet'
/** The same values shredded to an explicit STRUCT(a BIGINT, b VARCHAR), so most rows keep residual `value` bytes. */
export const variantShreddedObject = 'variant-shredded-object.parquet'
/** An unshredded VARIANT group (metadata and value only), hand-written: every primitive kind, short and long text, an object, an array, nesting of both, and two null groups. */
export const variantUnshredded = 'variant-unshredded.parquet'
/** VARIANT groups below the top level, hand-written: the elements of an optional list (full, null, empty, with a null element) and an optional field of an optional struct. */
export const variantNested = 'variant-nested.parquet'

/** INT96 timestamps (nanoseconds of day + Julian day) around the epoch, 1900, 2000-02-29 and 9999-12-31, with nulls; hand-written. */
export const int96 = 'int96.parquet'
/** DECIMAL(30, 3) on BYTE_ARRAY, minimal big-endian two's complement (0, ±1, 127, 128, -128, -129, ±(10^29 − 1)), required and optional; hand-written. */
export const decimalByteArray = 'decimal-byte-array.parquet'
/** Footer fields the other writers leave out: field ids 1 and 2, two sorting columns and an ordinal on the row group, key/value metadata on a column chunk; hand-written. */
export const metadataRareFields = 'metadata-rare-fields.parquet'
/** A BYTE_ARRAY column with the ENUM converted and logical type (four season names, nulls); hand-written. */
export const enumColumn = 'enum.parquet'
/** A footer of exactly 524,280 bytes: with its 8-byte trailer it fills the 524,288-byte first read. */
export const metadataFitsFirstRead = 'metadata-fits-first-read.parquet'
/** A footer of 524,281 bytes, one more than the first read holds, so its head needs the second read. */
export const metadataOnePastFirstRead = 'metadata-one-past-first-read.parquet'
/** WKB points under the Parquet GEOMETRY logical type (without and with crs "OGC:CRS84") and GEOGRAPHY (no crs or algorithm; "EPSG:4326" SPHERICAL; KARNEY), nulls; hand-written. */
export const geospatialLogicalTypes = 'geospatial-logical-types.parquet'

/** Every 2D WKB kind (point to collection, a polygon with a hole) from DuckDB's GEOMETRY type, with DuckDB's own "geo" metadata (bbox, geometry types, no crs); nulls. */
export const geometryDuckdb = 'geometry-duckdb.parquet'
/** The same kinds plus Z, M, ZM and an empty point, as the Parquet GEOMETRY logical type (no crs) and no "geo" entry. */
export const geometryLogicalType = 'geometry-logical-type.parquet'

/** list<struct<s: string, i32: int32>> rows [{a, 1}], null, [], [{null, null}, {b, 2}] eight times over, in one PLAIN DATA_PAGE_V2 per leaf whose `num_nulls` is 8 where the levels hold 24, as Arrow's C++ writer under-counts it. */
export const v2NullCountLow = 'v2-null-count-low.parquet'
/** The same rows and the same under-counted `num_nulls`, dictionary-encoded (RLE_DICTIONARY). */
export const v2NullCountLowDictionary = 'v2-null-count-low-dictionary.parquet'

/** Texts with a leading U+FEFF (alone, doubled, and one after another character) in a dictionary-encoded column and a PLAIN one of unique texts, with nulls; by DuckDB. */
export const textByteOrderMarks = 'text-byte-order-marks.parquet'
/** 3,000 rows of decimals cut from 38 pseudo-random digits: DECIMAL(38, 38) (two ways), (38, 20), (38, 10), (38, 6) of 15 digits, (18, 6) and (9, 4), signs alternating, a null every 11th row; by DuckDB. */
export const decimalDigits = 'decimal-digits.parquet'

/** 2,000 rows for the column menu in the real window: id, a struct of 21 distinct values, an integer list of 11 distinct values with nulls inside, doubles with NaN every 11th row and nulls; by DuckDB. */
export const menuValues = 'menu-values.parquet'
/** 30 rows whose word is a real null in 10 of them (rows 0, 3, ...), the text "null" in 10 and "word" in 10; by DuckDB. */
export const nullTexts = 'null-texts.parquet'

// Benchmark files: written by `make bench-fixtures` only; tests skip them when absent.

/** 5,000,000 rows in 40 Snappy row groups: int64 id, int32 bucket, double amount, 8-value category, unique string key. */
export const bench5m = 'bench-5m.parquet'
/** 1,000,000 rows of nested values: a list of int64, a struct with a list, a map, a list of structs. */
export const benchNested = 'bench-nested.parquet'
/** 1,000,000 rows of strings: varied lengths, URLs, long comments with nulls, a 6-value colour. */
export const benchStrings = 'bench-strings.parquet'
/** 1,000,000 rows by 20 columns of mixed types in the default row groups, Snappy: the grid's tall, wide file for the desktop checks; code holds 997 distinct values, category 8, note a null every fifth row. */
export const benchGrid1m = 'bench-grid-1m.parquet'
/** The same 210 rows of INT64 columns c0, c1, ..., 20 and 2,000 of them, by DuckDB; row i of column k holds i * 1,000,000 + k. */
export const benchWide20 = 'bench-wide-20.parquet'
export const benchWide2000 = 'bench-wide-2000.parquet'
/** 3 rows of 100,000 such columns in one uncompressed PLAIN page each; hand-written (DuckDB takes minutes over it). */
export const benchWide100000 = 'bench-wide-100000.parquet'
/** 3 rows of id and text; the middle row's text is 50 MiB of "abcdefghijklmnopqrstuvwxyz012345" repeated, the others "short text 0" and "short text 2". */
export const benchHugeCell = 'bench-huge-cell.parquet'
/** 5,000,000 rows in DuckDB's own row groups of 122,880 rows, one page per chunk, Snappy: int64 id, int32 qty, double price, cat of 997 values, txt the md5 of the row, whose pages are 4.4 MB. */
export const benchMd5 = 'bench-md5-5m.parquet'
