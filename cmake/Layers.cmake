# The source folders from the bottom layer up. A folder may include only from its own folder and the
# layers before it; the folders of one layer (the features, then the features' windows) never include each other.
# Features hold their logic and their headless command, and need no widget; every window lives under ui/.
set(QM_LAYERS base store "import|reports|export|maintenance|browse" ui/common
    "ui/import|ui/reports|ui/export|ui/maintenance" ui/main app)
# Every layer folder, bottom up.
string(REPLACE "|" ";" QM_LAYER_FOLDERS "${QM_LAYERS}")
