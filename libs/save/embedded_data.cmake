# The data files built into the program (a generated source made from data/ by vnk_embed).
set(VNK_EMBEDDED_DATA
  data/meta.json
  data/fc26/meta.json
  data/names.json.zst
  data/fc26/names.json.zst
  data/compobj.json
  data/objectives.txt
  data/prize_table.txt)
list(TRANSFORM VNK_EMBEDDED_DATA PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE VNK_EMBEDDED_INPUTS)
