# The source folders from the bottom layer up. A folder may include only from its own folder and the
# layers before it; the folders of one layer (import, reports, export, maintenance) never include each other.
set(QM_LAYERS base store "import|reports|export|maintenance" ui/common ui/reports ui/main app)
# Every layer folder, bottom up.
string(REPLACE "|" ";" QM_LAYER_FOLDERS "${QM_LAYERS}")
